// The composition root: the one place where the program's parts are put
// together, the same way for the window program and vantorel-collect. Given
// the browser host (which starts Chromium when a page run needs it), the
// store's path and the user's side (inputs and
// view), it builds the record store, intake, run control, the primary
// browser's page bridge and the secondary lane, and wires what crosses
// between them: a browser that goes away ends a run that needs it, the page
// library's errors and the store's failures reach the user through the app
// layer.
//
// Main thread only. The browser host, inputs, view and model must outlive it.
#pragma once

#include "app/RunControl.h"
#include "engine/PageBridge.h"
#include "engine/SecondaryLane.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "tasks/DBconn.h"

#include <QString>
#include <memory>

namespace vantorel {

class BrowserHost;
class ResultModel;

// How long a run waits for Chromium to start before it gives up.
inline constexpr int kBrowserStartTimeoutMs = 60000;

class Assembly {
public:
    // Opens the store's records (ditudata) at storePath; the task store is
    // the caller's (it has been created and checked by then). Throws
    // SqliteError when the records cannot be read; with keepRecordsOnError
    // the program goes on with intake keeping records in the grid only, after
    // the error has been shown. The window reads the stored records in the
    // background (loading), so that it shows at once.
    Assembly(BrowserHost& browsers, DBconn& store, RunInputs& inputs, RunView& view, ResultModel& model,
             const QString& appDataDir, bool keepRecordsOnError = false,
             RecordIntake::Loading loading = RecordIntake::Loading::Now);
    ~Assembly();

    RecordStore* records() { return records_.get(); }
    RecordIntake& intake() { return *intake_; }
    RunControl& control() { return *control_; }
    PageBridge& bridge() { return *bridge_; }
    SecondaryLane& lane() { return *lane_; }

private:
    std::unique_ptr<RecordStore> records_;
    std::unique_ptr<RecordIntake> intake_;
    std::unique_ptr<RunControl> control_;
    std::unique_ptr<PageBridge> bridge_;
    std::unique_ptr<SecondaryLane> lane_;
};

} // namespace vantorel
