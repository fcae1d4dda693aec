// The run report's outcome rules, and rows of closed tasks that late
// answers still change.
#include "engine/TaskLedger.h"

#include <gtest/gtest.h>

using namespace vantorel;

// Traces: listings give Finished and an empty answer gives NoResults, while no answer gives
// Watchdog. A failure outranks a later empty answer or page miss but not later listings, and a
// refusal outranks a later failure. Ending by Stopped or BrowserGone wins over what was reported.
// Listings before a page miss keep Finished, and a failure after a no-results notice gives
// NetworkFailure.
TEST(TaskLedger, OutcomeFollowsWhatWasReported) {
    struct Case {
        const char* name;
        std::function<void(TaskLedger&)> events;
        TaskOutcome endedBy;
        TaskOutcome expected;
    } cases[] = {
        {"listings received", [](TaskLedger& l) { l.answered(1, 3); }, TaskOutcome::Finished, TaskOutcome::Finished},
        {"answered empty", [](TaskLedger& l) { l.answered(1, 0); }, TaskOutcome::Finished, TaskOutcome::NoResults},
        {"never answered", [](TaskLedger&) {}, TaskOutcome::Finished, TaskOutcome::Watchdog},
        {"every request failed", [](TaskLedger& l) { l.failed(1, "HTTP 500"); }, TaskOutcome::Finished,
         TaskOutcome::NetworkFailure},
        {"a failed page hid what an empty one could not show",
         [](TaskLedger& l) {
             l.failed(1, "HTTP 500");
             l.answered(1, 0);
         },
         TaskOutcome::Finished, TaskOutcome::NetworkFailure},
        {"one page failed, others served",
         [](TaskLedger& l) {
             l.failed(1, "HTTP 500");
             l.answered(1, 20);
         },
         TaskOutcome::Finished, TaskOutcome::Finished},
        {"refused, then a failure", [](TaskLedger& l) {
             l.refused(1, "311 key格式错误");
             l.failed(1, "HTTP 500");
         },
         TaskOutcome::Finished, TaskOutcome::Refused},
        {"stopped mid-task", [](TaskLedger& l) { l.answered(1, 5); }, TaskOutcome::Stopped, TaskOutcome::Stopped},
        {"browser gone", [](TaskLedger&) {}, TaskOutcome::BrowserGone, TaskOutcome::BrowserGone},
        {"the page lacked an element", [](TaskLedger& l) { l.pageChanged(1, "搜索：找不到搜索框"); },
         TaskOutcome::Finished, TaskOutcome::PageChanged},
        {"a page that failed to load lacks its elements too",
         [](TaskLedger& l) {
             l.failed(1, "HTTP 500");
             l.pageChanged(1, "搜索：找不到搜索框");
         },
         TaskOutcome::Finished, TaskOutcome::NetworkFailure},
        {"listings before the miss", [](TaskLedger& l) {
             l.answered(1, 4);
             l.pageChanged(1, "结果列表：找不到结果区");
         },
         TaskOutcome::Finished, TaskOutcome::Finished},
        {"the page's no-results notice", [](TaskLedger& l) { l.noResults(1, "未找到相关结果"); },
         TaskOutcome::Finished, TaskOutcome::NoResults},
        {"no results, then a failed request", [](TaskLedger& l) {
             l.noResults(1, "");
             l.failed(1, "HTTP 500");
         },
         TaskOutcome::Finished, TaskOutcome::NetworkFailure},
    };
    for (const auto& c : cases) {
        // A fresh ledger per case with one task, serial 1, closed by the case's ending.
        TaskLedger ledger;
        ledger.begin(1, "天地图", "杭州市", "", "餐饮");
        c.events(ledger);
        ledger.close(c.endedBy);
        ASSERT_EQ(ledger.closed().size(), 1) << c.name;
        EXPECT_EQ(ledger.closed()[0].outcome, c.expected) << c.name;
    }
}

// The ledger counts as unanswered when only refusals came. Opening task 2 closed task 1, whose row
// keeps the refusal text as detail.
TEST(TaskLedger, RefusalsAloneAreARunNobodyAnswered) {
    TaskLedger ledger;
    ledger.begin(1, "腾讯", "一号市", "", "餐饮");
    ledger.refused(1, "311 key格式错误");
    ledger.begin(2, "腾讯", "二号市", "", "餐饮");
    ledger.refused(2, "311 key格式错误");
    ledger.close(TaskOutcome::Finished);
    EXPECT_FALSE(ledger.anyAnswered());
    EXPECT_EQ(ledger.closed()[0].detail, "311 key格式错误");
}

// Task 100 is opened on lane 1, so opening task 2 on the main lane closes only task 1.
TEST(TaskLedger, LateAnswersChangeTheRowOfAClosedTaskAndLanesKeepTheirOwn) {
    TaskLedger ledger;
    QList<TaskReport> updates;
    ledger.onUpdated = [&](const TaskReport& r) { updates << r; };
    ledger.begin(1, "腾讯", "一号市", "", "餐饮");
    ledger.begin(100, "360", "二号市", "", "餐饮", 1);
    ledger.requestMade(1);
    ledger.begin(2, "腾讯", "三号市", "", "餐饮");  // task 1 closes, its page still in flight
    // Answers for the closed task 1 still change its row, and each change is passed to onUpdated:
    // two updates, one per call.
    ledger.answered(1, 20);
    ledger.acceptedOne(1);
    // Task 100 is still open, so this answer adds no update; the size check above shows only the
    // closed row reports.
    ledger.answered(100, 1);
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates.last().serial, 1u);
    EXPECT_EQ(updates.last().outcome, TaskOutcome::Finished);
    EXPECT_EQ(updates.last().received, 20);
    EXPECT_EQ(updates.last().accepted, 1);
    EXPECT_EQ(updates.last().requests, 1);
    // closeAll ends the two open tasks as Stopped, giving three rows in all, while task 1 keeps
    // its Finished outcome.
    ledger.closeAll(TaskOutcome::Stopped);
    ASSERT_EQ(ledger.closed().size(), 3);
    for (const TaskReport& r : ledger.closed()) {
        if (r.serial != 1) {
            EXPECT_EQ(r.outcome, TaskOutcome::Stopped) << r.city.toStdString();
        }
    }
}

// Only the first page miss sets the outcome and detail; a later miss and a later no-results notice
// do not replace it. Reports for a task already closed are dropped.
TEST(TaskLedger, APageSpeaksOnlyForItsOpenTaskAndItsFirstMissCounts) {
    TaskLedger ledger;
    ledger.begin(1, "360", "一号市", "", "餐饮");
    ledger.pageChanged(1, "搜索：找不到搜索框 #keywordTxt");
    ledger.pageChanged(1, "结果列表：找不到结果区 #panel");
    ledger.noResults(1, "未找到相关结果");
    ledger.close(TaskOutcome::Finished);
    ledger.pageChanged(1, "late");  // closed: nothing changes
    ledger.noResults(1, "late");
    ASSERT_EQ(ledger.closed().size(), 1);
    EXPECT_EQ(ledger.closed()[0].outcome, TaskOutcome::PageChanged);
    EXPECT_EQ(ledger.closed()[0].detail, "搜索：找不到搜索框 #keywordTxt");
}
