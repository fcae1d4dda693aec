// When a changed page stops a run by itself, and how the page's own words
// end a task at once instead of by the watchdog.
#include "engine/EarlyStopWatch.h"
#include "engine/PageApi.h"
#include "providers/ditu360.h"
#include "tests/providers/StepHarness.h"

#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::StepHarness;

namespace {
// Only outcome and detail are filled; every other report field keeps its default, which is all
// EarlyStopWatch needs here.
TaskReport row(TaskOutcome outcome, const QString& detail = {}) {
    TaskReport r;
    r.outcome = outcome;
    r.detail = detail;
    return r;
}
} // namespace

// Traces: box,box,box stops at task 3. After done, five boxes in a row are needed, so the run
// stops at task 8. Switching from box to list restarts the count, so five lists end at task 7. A
// leading stopped task is skipped, so the next three boxes still count as the first three and stop
// at 4.
TEST(EarlyStopWatch, StopsAfterTheFirstThreeOrFiveInARowWithTheSameMiss) {
    const TaskReport box = row(TaskOutcome::PageChanged, "搜索：找不到搜索框 #keywordTxt");
    const TaskReport list = row(TaskOutcome::PageChanged, "结果列表：找不到结果区 #panel");
    const TaskReport done = row(TaskOutcome::Finished);
    const TaskReport stopped = row(TaskOutcome::Stopped);
    struct Case {
        const char* name;
        QList<TaskReport> tasks;
        int stopsAt; // 1-based task that stops the run; 0: never
    } cases[] = {
        {"the first three", {box, box, box, box}, 3},
        {"two, then a task that worked: five in a row are needed",
         {box, box, done, box, box, box, box, box},
         8},
        {"a different miss starts the count again", {box, box, list, list, list, list, list}, 7},
        {"a task the user's stop cut off counts for nothing", {stopped, box, box, box}, 4},
        {"no structural miss", {done, done, done, done, done, done}, 0},
        {"four in a row later is not enough", {done, box, box, box, box, done}, 0},
    };
    for (const Case& c : cases) {
        EarlyStopWatch watch;
        // stopsAt stays 0 when the watch never fires; fired shows the watch fires at most once
        // even if misses keep coming.
        int stopsAt = 0;
        int fired = 0;
        for (int i = 0; i < c.tasks.size(); ++i)
            if (const auto stop = watch.taskClosed(c.tasks[i], "360地图")) {
                ++fired;
                if (!stopsAt)
                    stopsAt = i + 1;
                // The stop carries the triggering task's detail, and a message naming the provider
                // and that detail. A page miss is not reported as a key problem.
                EXPECT_EQ(stop->detail, c.tasks[i].detail) << c.name;
                EXPECT_TRUE(stop->message.contains("360地图")) << c.name;
                EXPECT_TRUE(stop->message.contains(c.tasks[i].detail)) << c.name;
                EXPECT_FALSE(stop->keyProblem) << c.name;
            }
        EXPECT_EQ(stopsAt, c.stopsAt) << c.name;
        EXPECT_LE(fired, 1) << c.name;
    }
}

TEST(PageVerdicts, NoResultsOrAMissingElementEndTheTaskAtTheNextCheck) {
    for (const char* call : {page_api::kReportNoResults, page_api::kReportMissing}) {
        // A fresh harness per call, so the second pass starts with an empty ledger.
        StepHarness h;
        h.startRun(kQihoo360, {"一号市@@@@@@餐饮", "二号市@@@@@@餐饮"});
        // A page of the previous task still loading says nothing for this one.
        EXPECT_FALSE(h.bridge.Chromium1ProcessMessageReceived(call, {"搜索", "搜索框 #keywordTxt"}));
        EXPECT_FALSE(h.run.pageEndedTask);
        // Moving to step 3 and sending a count request lets the page's report count. That task's
        // row then shows one request.
        h.run.currentStep = 3;
        EXPECT_TRUE(h.bridge.Chromium1ProcessMessageReceived(page_api::kCountRequest, {"search"}));
        EXPECT_TRUE(h.bridge.Chromium1ProcessMessageReceived(call, {"搜索", "搜索框 #keywordTxt"}));
        // The first check ends the task; the watchdog would have waited five.
        EXPECT_TRUE(h.protocol.commonDetectDead(4)) << call;
        // The given-up task is closed and the next queued city is claimed.
        EXPECT_EQ(h.run.currentCity, "二号市");
        ASSERT_EQ(h.run.ledger.closed().size(), 1);
        const TaskReport& r = h.run.ledger.closed()[0];
        EXPECT_EQ(r.requests, 1);
        // A missing element is stored as PageChanged, with the section and the element joined by a
        // full-width colon; a no-results report becomes NoResults.
        if (QLatin1String(call) == QLatin1String(page_api::kReportMissing)) {
            EXPECT_EQ(r.outcome, TaskOutcome::PageChanged);
            EXPECT_EQ(r.detail, "搜索：找不到搜索框 #keywordTxt");
        } else {
            EXPECT_EQ(r.outcome, TaskOutcome::NoResults);
        }
        // The next task starts afresh.
        EXPECT_FALSE(h.run.pageEndedTask);
        h.run.currentStep = 3;
        EXPECT_FALSE(h.protocol.commonDetectDead(4));
    }
}

TEST(PageVerdicts, TheSecondLaneEndsItsOwnTask) {
    StepHarness h;
    h.startRun(kQihoo360, {"一号市@@@@@@餐饮", "二号市@@@@@@餐饮", "三号市@@@@@@餐饮"});
    // Completing the main lane's query here makes the second lane claim the next city.
    TOBJ360::completedQuery(h); // the lane claims 二号市
    ASSERT_EQ(h.run.form9City, "二号市");
    h.run.form9Step = 3;
    // The second lane's own no-results report ends only its task: the second lane's check closes
    // 二号市 and claims 三号市.
    EXPECT_TRUE(h.lane.Chromium1ProcessMessageReceived(page_api::kReportNoResults, {"未找到相关结果"}));
    EXPECT_FALSE(h.run.pageEndedTask); // the main lane's task goes on
    EXPECT_TRUE(TOBJ360::detectDead(h, 4));
    EXPECT_EQ(h.run.form9City, "三号市");
    ASSERT_EQ(h.run.ledger.closed().size(), 1);
    EXPECT_EQ(h.run.ledger.closed()[0].city, "二号市");
    EXPECT_EQ(h.run.ledger.closed()[0].outcome, TaskOutcome::NoResults);
    EXPECT_EQ(h.run.ledger.closed()[0].detail, "未找到相关结果");
}
