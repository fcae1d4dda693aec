// The step protocol's shared routines: the stall watchdog that gives up a
// task when its page stops making progress, and task completion, which claims
// the next task from the queue, makes it current and resets the page, or ends
// the run when the queue is empty.
//
// Main thread only. Works on the run state it is given; what it needs from
// the rest of the program (browsers, the grid bound, the status bar, the stop
// action) comes through CompletionHooks.
#pragma once

#include "engine/RunState.h"
#include "support/ProviderTraits.h"

namespace vantorel {

class DBconn;

class CompletionHooks {
public:
    virtual ~CompletionHooks() = default;
    // Loads "about:blank" into the primary browser.
    virtual void blankPrimary() = 0;
    // Loads the active provider's start page into the primary browser.
    virtual void loadStartPage() = 0;
    // Blocks the main thread for the given time (tests pass a fake clock).
    virtual void pause(int ms) = 0;
    // Empties the grid when it has grown past its bound.
    virtual void clearDataIftoomany() = 0;
    // Status bar panel 0.
    virtual void setRunStatus(const QString& text) = 0;
    // The stop action: ends the run.
    virtual void stopRun() = 0;
    // The main lane owes nothing it could progress on until it is answered:
    // its page is loading, a script is unanswered or a request is in flight
    // (engine/StallWait.h). By default never.
    virtual bool mainLaneWaiting() { return false; }
};

class StepProtocol {
public:
    StepProtocol(RunState& state, DBconn& store, CompletionHooks& hooks);

    // Called by a provider at most once per tick. Counts checks without
    // progress (the last reported row title unchanged) while the step is
    // above 0, and checks at step 0 or below; gives the task up after
    // dcLimit + 1 unchanged checks, or at the 12th check at step <= 0.
    // A check that finds the main lane waiting is not counted, up to
    // kWaitCapFactor * (dcLimit + 1) such checks without a new row, after
    // which the task is given up as "watchdog" (engine/StallWait.h).
    // Returns true when the task was given up (completion has then run,
    // except for Sogou, which completes the task itself). A task the page
    // has ended (pageEndedTask) is given up at the first check.
    bool commonDetectDead(int dcLimit);

    // Finishes the current task: claims the next one (or ends the run when
    // none waits), makes it current with step 1 and resets the page as the
    // provider needs.
    void commonCompletedQuery();

    // Makes a claimed task string current; false (task left empty) when it
    // does not split into city, district and keyword.
    bool makeCurrent(const QString& taskString);

    // For a provider's own lane (the secondary lane of the two-lane
    // providers), which takes tasks from the same queue: the next task
    // string, empty when none waits or the claim kept failing.
    QString claimNextTask();
    // The blocking pause between page loads.
    void pause(int ms);
    // Ends the run with the stop action.
    void stopRun();

private:
    RunState& state_;
    DBconn& store_;
    CompletionHooks& hooks_;
};

} // namespace vantorel
