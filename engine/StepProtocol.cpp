/*
 * Implements the main lane's watchdog and task turnover. commonDetectDead decides each tick
 * whether the current task is given up and, when the traits say so, calls commonCompletedQuery.
 * That closes the task in the ledger, makes the next queued task current, resets the page through
 * the hooks and stops the run once no task is left.
 */
#include "engine/StepProtocol.h"

#include "engine/StallWait.h"
#include "support/Text.h"
#include "tasks/DBconn.h"

namespace vantorel {

namespace {
constexpr int kStallChecksAtLowStep = 12;
constexpr int kPageResetPauseMs = 100;
} // namespace

StepProtocol::StepProtocol(RunState& state, DBconn& store, CompletionHooks& hooks)
    : state_(state), store_(store), hooks_(hooks) {}

bool StepProtocol::commonDetectDead(int dcLimit) {
    if (state_.pageEndedTask) {
        // The page has said how the task ends: no need to wait for a stall.
        state_.pageEndedTask = false;
        state_.stepDeadDetect = 0;
        state_.stepStallCount = 0;
        if (state_.traits.watchdogCompletes)
            commonCompletedQuery();
        return true;
    }
    if (hooks_.mainLaneWaiting()) {
        // Waiting checks use dcLimit + 1, the count of unchanged checks that gives a task up, as
        // the base of their cap.
        if (skipWaitingTick(state_.stepWaitTicks, state_.stepWaitTitle, state_.lastRowTitle, dcLimit + 1))
            return false;
        state_.ledger.waitedOut(state_.taskSerial, waitedOutDetail(kWaitCapFactor * (dcLimit + 1)));
        state_.stepDeadDetect = 0;
        state_.stepStallCount = 0;
        if (state_.traits.watchdogCompletes)
            commonCompletedQuery();
        return true;
    }
    int limit = dcLimit;
    // Any check at step above 0 restarts the low-step count. At step 0 or below, the title test
    // waits until the 12th such check.
    if (state_.currentStep > 0) {
        state_.stepStallCount = 0;
    } else {
        ++state_.stepStallCount;
        if (state_.stepStallCount < kStallChecksAtLowStep)
            return false;
        // A limit of -1 is below every stepDeadDetect, so the 12th low-step check always gives the
        // task up.
        limit = -1;
    }
    if (state_.lastRowTitle == state_.prevRowTitle)
        ++state_.stepDeadDetect;
    else
        state_.stepDeadDetect = 0;
    state_.prevRowTitle = state_.lastRowTitle;

    // E.g. with dcLimit 2, titles unchanged for three checks raise stepDeadDetect to 3, which
    // exceeds 2, so the task is given up.
    if (limit >= state_.stepDeadDetect)
        return false;

    state_.stepDeadDetect = 0;
    state_.stepStallCount = 0;
    if (state_.traits.watchdogCompletes)
        commonCompletedQuery();
    return true;
}

bool StepProtocol::makeCurrent(const QString& taskString) {
    const QStringList parts = splitByDelimiter(taskString, QStringLiteral("@@@"));
    // Anything other than exactly three parts is refused before any field changes.
    if (parts.size() != 3)
        return false;
    state_.currentCity = parts[0];
    state_.currentDistrict = parts[1];
    state_.currentKeyword = parts[2];
    state_.pageEndedTask = false;
    state_.stepWaitTicks = 0;
    ++state_.taskSerial;
    state_.ledger.begin(state_.taskSerial, state_.dataSourceLabel, state_.currentCity, state_.currentDistrict,
                        state_.currentKeyword);
    return true;
}

QString StepProtocol::claimNextTask() {
    const std::optional<QStringList> claimed = store_.peekKeywordWithRetry();
    return claimed && !claimed->isEmpty() ? claimed->first() : QString();
}

void StepProtocol::pause(int ms) { hooks_.pause(ms); }

void StepProtocol::stopRun() { hooks_.stopRun(); }

void StepProtocol::commonCompletedQuery() {
    state_.ledger.close(TaskOutcome::Finished);
    state_.currentCity.clear();
    state_.currentDistrict.clear();
    state_.currentKeyword.clear();

    const QString task = claimNextTask();

    // An empty claim or a malformed task leaves city and district empty, and the check below turns
    // that into the end of the queue.
    if (!task.isEmpty() && makeCurrent(task)) {
        state_.currentStep = 1;
        state_.pageIndex = 0;
        // Tianditu's page counter; no other provider reads it.
        state_.tianPageIndex = 0;
        switch (state_.traits.pageReset) {
        case PageReset::BlankAndReload:
            hooks_.blankPrimary();
            hooks_.pause(kPageResetPauseMs);
            // Step -2 makes page step reports be ignored until a load end raises it again.
            state_.currentStep = -2;
            hooks_.loadStartPage();
            break;
        case PageReset::BlankOnly:
            hooks_.blankPrimary();
            hooks_.pause(kPageResetPauseMs);
            state_.currentStep = -2;
            break;
        case PageReset::KeepPage:
            // The provider searches again on the page it has; the step stays 1.
            break;
        }
        hooks_.clearDataIftoomany();
        if (!trimWhite(state_.currentCity).isEmpty())
            hooks_.setRunStatus(QStringLiteral("正在采集：") + state_.currentCity + QStringLiteral(" ") +
                                state_.currentKeyword);
    }

    if (state_.currentCity.isEmpty() && state_.currentDistrict.isEmpty()) {
        state_.currentStep = 999;
        // Two-lane providers stop only once the secondary lane's step is also 999.
        if (!state_.traits.endsWithSecondaryLane || state_.form9Step == 999)
            hooks_.stopRun();
    }
}

} // namespace vantorel
