/*
 * These tests drive StepHarness's watchdog, commonDetectDead, and its task completion,
 * commonCompletedQuery, across providers. They check after how many checks a stuck task is given
 * up, which page hooks run, which task is claimed next and when the run stops. Tasks are strings
 * of city, district and keyword joined by @@@, so "A@@@@@@x" has an empty district.
 */
#include "tests/providers/StepHarness.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::StepHarness;

namespace {
// Runs watchdog checks until one gives up the task; returns the 1-based
// number of that check, or 0 if none did within max.
int checksUntilGivenUp(StepHarness& h, int limit, int max, const std::function<void(int)>& beforeCheck = {}) {
    // Checks are numbered from 1, so a return of 11 means ten checks passed and the eleventh gave
    // up.
    for (int i = 1; i <= max; ++i) {
        if (beforeCheck)
            beforeCheck(i);
        if (h.protocol.commonDetectDead(limit))
            return i;
    }
    return 0;
}
} // namespace

TEST(Watchdog, StepAboveZeroWithoutNewRowsGivesUpAtLimitPlusOneChecks) {
    StepHarness h;
    h.startRun(kBaidu, {"A@@@@@@x", "B@@@@@@x"});
    h.run.currentStep = 5;
    // With step 5 and limit 10, ten checks without a new row are tolerated, and the eleventh gives
    // up the task.
    EXPECT_EQ(checksUntilGivenUp(h, 10, 30), 11);
    // Completion claimed B and reset the page.
    EXPECT_EQ(h.run.currentCity, "B");
    EXPECT_EQ(h.hooks.events, (QStringList{"blank", "pause 100", "load", "bound"}));
    EXPECT_EQ(h.run.currentStep, -2);
    EXPECT_EQ(h.run.stepDeadDetect, 0);
}

TEST(Watchdog, ANewRowTitleAtEveryCheckNeverGivesUp) {
    StepHarness h;
    h.startRun(kBaidu, {"A@@@@@@x"});
    h.run.currentStep = 5;
    // A new title before each check resets the count, so forty checks never reach the limit.
    EXPECT_EQ(checksUntilGivenUp(h, 10, 40, [&](int i) { h.run.lastRowTitle = QString::number(i); }), 0);
}

TEST(Watchdog, PageStuckAtLowStepGivesUpAtTwelfthCheckWhateverTheLimit) {
    StepHarness h;
    h.startRun(kTuba, {"A@@@@@@x", "B@@@@@@x"});
    h.run.currentStep = -1;
    // At step -1 the task is given up on the twelfth check, even with a limit of 50 and a new
    // title each time.
    EXPECT_EQ(checksUntilGivenUp(h, 50, 30, [&](int i) { h.run.lastRowTitle = QString::number(i); }), 12);
    EXPECT_EQ(h.run.currentCity, "B");
    // Tuba blanks its page but loads none.
    EXPECT_EQ(h.hooks.events, (QStringList{"blank", "pause 100", "bound"}));
}

TEST(Watchdog, SogouIsToldButCompletesTheTaskItself) {
    StepHarness h;
    h.startRun(kSogou, {"A@@@@@@x", "B@@@@@@x"});
    h.run.currentStep = 5;
    // The watchdog still gives up after limit plus one checks, but for kSogou the current city
    // stays A and no page hooks run.
    EXPECT_EQ(checksUntilGivenUp(h, 9, 30), 10);
    EXPECT_EQ(h.run.currentCity, "A");
    EXPECT_TRUE(h.hooks.events.isEmpty());
}

TEST(Completion, EndOfQueueStopsTheRunExceptFor360UntilItsSecondLaneIsDone) {
    struct Case {
        int provider;
        int form9Step;
        bool stops;
    } cases[] = {{kTencent, -2, true}, {kTianditu, -2, true}, {kQihoo360, 7, false}, {kQihoo360, 999, true}};
    for (const auto& c : cases) {
        StepHarness h;
        h.startRun(c.provider, {"A@@@@@@x"});
        h.run.form9Step = c.form9Step;
        h.protocol.commonCompletedQuery();
        EXPECT_EQ(h.run.currentStep, 999) << c.provider;
        EXPECT_EQ(h.hooks.stopped, c.stops) << c.provider << " " << c.form9Step;
        EXPECT_TRUE(h.run.currentCity.isEmpty());
    }
}

TEST(Completion, TaskChangeKeepsThePageForTheApiProvidersAndSetsTheStatus) {
    StepHarness h;
    // For kTianditu the page is kept (only the bound hook runs), the step goes to 1, both page
    // indexes go to 0 and the status names city and keyword.
    h.startRun(kTianditu, {"A@@@@@@x", "B@@@d1@@@y", "C@@@@@@z"});
    h.run.tianPageIndex = 4;
    h.run.pageIndex = 3;
    h.protocol.commonCompletedQuery();
    EXPECT_EQ(h.run.currentCity, "B");
    EXPECT_EQ(h.run.currentDistrict, "d1");
    EXPECT_EQ(h.run.currentKeyword, "y");
    EXPECT_EQ(h.run.currentStep, 1);
    EXPECT_EQ(h.run.tianPageIndex, 0);
    EXPECT_EQ(h.run.pageIndex, 0);
    EXPECT_EQ(h.hooks.events, (QStringList{"bound"}));
    EXPECT_EQ(h.hooks.status, "正在采集：B y");
    // Claiming C, whose district part is empty, clears the district left from B.
    h.protocol.commonCompletedQuery();
    EXPECT_TRUE(h.run.currentDistrict.isEmpty());
}

TEST(Completion, MalformedTaskStringEndsTheRunLikeAnEmptyQueue) {
    StepHarness h;
    h.startRun(kTencent, {"A@@@@@@x", "no separators here", "B@@@@@@x"});
    // The malformed second task ends the run as an empty queue would, so B is never claimed.
    h.protocol.commonCompletedQuery();
    EXPECT_EQ(h.run.currentStep, 999);
    EXPECT_TRUE(h.hooks.stopped);
}
