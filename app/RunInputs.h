// Everything run control reads from the user at the moments a run needs it:
// the task inputs, the exclusion fields, the Tencent key, and intake's check
// boxes and de-duplication mode. The main window implements it over its
// widgets; the command-line collector over its arguments.
#pragma once

#include "results/IntakeInputs.h"
#include "tasks/TaskInputs.h"

namespace vantorel {

class RunInputs : public TaskInputs, public IntakeInputs {
public:
    // Raw texts of the title- and address-exclusion fields.
    virtual QString titleExcludeText() const = 0;
    virtual QString addressExcludeText() const = 0;
    // The settings dialog's Tencent keys as typed, one per line (run control
    // and the provider trim them).
    virtual QString tencentKey() const = 0;
    // The AMap key and its security code from the settings, as typed; empty
    // when not given (the installed Gaode host page is then used as it is).
    virtual QString gaodeKey() const { return {}; }
    virtual QString gaodeSecurityCode() const { return {}; }
};

// What run control shows. The main window implements it over its widgets
// and dialogs; the collector prints progress instead.
class RunView {
public:
    virtual ~RunView() = default;
    // Status bar panel 0 (run status) or 1 (intake notices).
    virtual void setStatusText(int panel, const QString& text) = 0;
    // Running: start button disabled with caption "正在采集", stop enabled.
    // Idle: start enabled with "开始采集", stop disabled.
    virtual void setRunning(bool running) = 0;
    // Opens the settings dialog without waiting (the Tencent key is missing).
    virtual void showSettings() = 0;
};

} // namespace vantorel
