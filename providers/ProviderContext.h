// What a provider may touch: the run state, the step protocol, record intake,
// the browsers, the count label, and the run's liveness. Providers act only
// through this; they never see widgets or run control.
#pragma once

#include "engine/EarlyStop.h"
#include "engine/RunState.h"
#include "engine/StepProtocol.h"
#include "results/RecordSink.h"

#include <QString>

namespace vantorel {

class Browser;

class ProviderContext {
public:
    virtual ~ProviderContext() = default;
    virtual RunState& state() = 0;
    virtual StepProtocol& steps() = 0;
    virtual RecordSink& intake() = 0;
    // Text of the accepted-record count label (the Gaode and Tianditu stall
    // detectors compare it between ticks).
    virtual QString countLabelText() const = 0;
    // Whether a run is active (the stop button is enabled).
    virtual bool runActive() const = 0;
    // The browsers; may be null where none exists.
    virtual Browser* primaryBrowser() = 0;
    virtual Browser* secondaryBrowser() = 0;
    // The Tencent key as typed in the settings (trimmed by the provider).
    virtual QString tencentKey() const = 0;
    // Fetches of this run still waiting for their service. A request within
    // its time-out is not a stall: providers that fetch on workers skip the
    // watchdog while this is above 0 (the HTTP time-outs bound the wait).
    virtual int pagesInFlight() const { return 0; }
    // Status bar panel 0 (what is being collected).
    virtual void setRunStatus(const QString& text) = 0;
    // Stops the whole run by itself, for a reason going on cannot mend (the
    // service refused the key, its page no longer matches). The run ends
    // after the current tick or hand-over, at most once; the reason reaches
    // the user through run control. Main thread.
    virtual void stopRunEarly(const EarlyStop& reason) = 0;
};

// A provider's per-tick work. One object per provider code, kept for the
// life of run control; state that must survive between ticks lives in the
// run state.
class Provider {
public:
    virtual ~Provider() = default;
    virtual void tick(ProviderContext& context) = 0;
};

} // namespace vantorel
