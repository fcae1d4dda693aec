/*
 * Runs the secondary lane's stall detection and task changes on RunState's form9 fields.
 * secondaryLaneStalled is called once per tick and counts idle checks and unchanged titles. When
 * it returns true, the caller calls secondaryLaneNextTask, which closes the lane's ledger entry
 * and claims the next "city@@@district@@@keyword" task. secondaryLaneWaiting supplies the
 * laneWaiting argument.
 */
#include "providers/SecondaryLaneTasks.h"

#include "browser/Browser.h"
#include "engine/StallWait.h"
#include "support/Text.h"

namespace vantorel {

namespace {
constexpr int kIdleChecksBeforeStall = 12;
constexpr int kPageResetPauseMs = 100;
constexpr int kQueueEmpty = 999;
constexpr int kSecondLane = 1;  // the run report's lane of the secondary browser
} // namespace

bool secondaryLaneStalled(RunState& state, int limit, bool laneWaiting) {
    // A page-ended task is a stall at once, whatever the counters say.
    if (state.form9PageEndedTask) {
        // The lane's page has said how its task ends.
        state.form9PageEndedTask = false;
        state.form9DeadCounter = 0;
        state.form9IdleCounter = 0;
        return true;
    }
    if (laneWaiting) {
        // A waiting page does not count toward the stall while skipWaitingTick allows it; once it
        // refuses, the task is logged as waited out and given up.
        if (skipWaitingTick(state.form9WaitTicks, state.form9WaitTitle, state.form9LastTitle, limit + 1))
            return false;
        state.ledger.waitedOut(state.form9TaskSerial, waitedOutDetail(kWaitCapFactor * (limit + 1)));
        state.form9DeadCounter = 0;
        state.form9IdleCounter = 0;
        return true;
    }
    if (state.form9Step > 0) {
        state.form9IdleCounter = 0;
    } else {
        ++state.form9IdleCounter;
        if (state.form9IdleCounter < kIdleChecksBeforeStall)
            return false;
        // With limit -1 the test below is false even at dead counter 0, so the 12th idle check in
        // a row is always a stall.
        limit = -1;
    }
    if (state.form9PrevTitle == state.form9LastTitle)
        ++state.form9DeadCounter;
    else
        state.form9DeadCounter = 0;
    state.form9PrevTitle = state.form9LastTitle;

    // For example, with limit 3 the counter must reach 4, so the stall comes on the fourth check
    // in a row with an unchanged title.
    if (state.form9DeadCounter <= limit)
        return false;
    state.form9DeadCounter = 0;
    state.form9IdleCounter = 0;
    return true;
}

bool secondaryLaneWaiting(ProviderContext& context) {
    const Browser* browser = context.secondaryBrowser();
    return browser && browser->pageWaiting();
}

void secondaryLaneNextTask(ProviderContext& context) {
    RunState& state = context.state();
    state.ledger.close(TaskOutcome::Finished, kSecondLane);
    state.form9City.clear();
    state.form9District.clear();
    state.form9Keyword.clear();
    state.form9PageEndedTask = false;

    const QString task = context.steps().claimNextTask();
    const QStringList parts = splitByDelimiter(task, QStringLiteral("@@@"));
    if (!task.isEmpty() && parts.size() == 3) {
        state.form9City = parts[0];
        state.form9District = parts[1];
        state.form9Keyword = parts[2];
        state.form9Step = 1;
        state.form9WaitTicks = 0;
        // Second-lane serials are counted up from the kSecondLaneSerials offset, so the ledger can
        // tell them from the main lane's serials.
        state.form9TaskSerial = RunState::kSecondLaneSerials + ++state.form9TaskCount;
        state.ledger.begin(state.form9TaskSerial, state.dataSourceLabel, state.form9City, state.form9District,
                           state.form9Keyword, kSecondLane);
        if (Browser* browser = context.secondaryBrowser()) {
            browser->blankPage();
            context.steps().pause(kPageResetPauseMs);
            browser->loadPage(startPageUrl(state.traits));
        }
    }

    // The fields were cleared above, so an empty claim or a task without exactly three parts also
    // counts as an empty queue.
    if (state.form9City.isEmpty() && state.form9District.isEmpty()) {
        state.form9Step = kQueueEmpty;
        if (state.currentStep == kQueueEmpty)
            context.steps().stopRun();
    }
}

} // namespace vantorel
