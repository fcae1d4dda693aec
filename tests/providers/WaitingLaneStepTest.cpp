// Both lanes of the two-lane Sogou provider when their page or service is
// slow: a tick that finds the lane's page loading takes no step and is not a
// tick without progress; a lane that keeps waiting is given up only past the
// cap, and its task ends as "watchdog" with the reason.
#include "engine/PageScripts.h"
#include "engine/StallWait.h"
#include "providers/dituSogou.h"
#include "tests/providers/StepHarness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

constexpr int kSogouStallChecks = 10; // limit 9: the tenth unchanged check gives up
constexpr int kCap = kWaitCapFactor * kSogouStallChecks;

class WaitingLane : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        QFile f("jqlite");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LIB;\n");
        h.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮", "温州市@@@@@@餐饮"});
        for (int i = 0; i < 3; ++i)
            h.primary.finishLoad();
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    void tick(bool mainProgresses = true) {
        // The main lane makes progress unless told otherwise: a new title.
        if (mainProgresses)
            h.primary.call("setDataRow", {QStringLiteral("主%1").arg(++mainRows_), "", "", "", "", ""});
        h.primary.clearScripts();
        h.secondary.clearScripts();
        sogou.tick(h);
    }
    void expectGivenUpAtTheCap(bool secondLane);
    // Ticks until the secondary lane has taken its first task (the twelfth).
    void giveSecondLaneItsTask() {
        for (int t = 0; t < 12 && h.run.form9City.isEmpty(); ++t)
            tick();
        ASSERT_EQ(h.run.form9City, "杭州市");
    }

    QTemporaryDir dir_;
    QString previous_;
    StepHarness h;
    TOBJSogou sogou;
    int mainRows_ = 0;
};

} // namespace

// The second lane's page loads slowly, longer than the detector's limits at
// either step: the lane waits for it, injects nothing into it, and then works
// the same task from its first step.
TEST_F(WaitingLane, SecondLaneWaitsForItsSlowPageAndKeepsItsTask) {
    giveSecondLaneItsTask();
    h.secondary.loading = true;
    for (int t = 0; t < 3 * kSogouStallChecks; ++t) {
        tick();
        ASSERT_TRUE(h.secondary.scripts.isEmpty()) << "a step injected into a loading page, tick " << t;
    }
    EXPECT_EQ(h.run.form9City, "杭州市");
    EXPECT_EQ(h.run.form9Step, 1);
    EXPECT_TRUE(h.run.ledger.closed().isEmpty()) << "no task ended while its page loaded";

    h.secondary.loading = false;
    tick();
    EXPECT_EQ(h.secondary.mainScripts().size(), 3) << "the lane starts its search once the page is there";
    EXPECT_EQ(h.run.form9City, "杭州市");
}

// A lane whose page or service never stops owing an answer is given up at
// the cap, not before, and its task ends as "watchdog" with the reason.
void WaitingLane::expectGivenUpAtTheCap(bool secondLane) {
    giveSecondLaneItsTask();
    FakeBrowser& waiting = secondLane ? h.secondary : h.primary;
    const QString before = secondLane ? h.run.form9City : h.run.currentCity;
    auto laneCity = [&] { return secondLane ? h.run.form9City : h.run.currentCity; };
    waiting.waiting = true;
    for (int t = 0; t < kCap; ++t) {
        // The other lane goes on with its own tasks meanwhile.
        tick(/*mainProgresses=*/secondLane);
        ASSERT_EQ(laneCity(), before) << "given up before the cap, tick " << t;
    }
    tick(secondLane);
    EXPECT_NE(laneCity(), before) << "still waiting after the cap";
    bool found = false;
    for (const TaskReport& ended : h.run.ledger.closed()) {
        if (ended.city != before)
            continue;
        found = true;
        EXPECT_EQ(ended.outcome, TaskOutcome::Watchdog);
        EXPECT_EQ(ended.detail, waitedOutDetail(kCap));
    }
    EXPECT_TRUE(found) << "the waiting lane's task has no row";
}

TEST_F(WaitingLane, AWaitingMainLaneIsGivenUpAtTheCapWithTheReason) {
    expectGivenUpAtTheCap(false);
}
TEST_F(WaitingLane, AWaitingSecondLaneIsGivenUpAtTheCapWithTheReason) {
    expectGivenUpAtTheCap(true);
}

// A lane that waits but sees a new row between waits has made progress: its
// waiting count starts again, so a long task on a slow service is never cut.
TEST_F(WaitingLane, NewRowsBetweenWaitsKeepASlowLaneGoing) {
    h.primary.waiting = true;
    for (int t = 0; t < 3 * kCap; ++t) {
        // A page that comes every few ticks.
        tick(/*mainProgresses=*/t % 5 == 0);
        ASSERT_EQ(h.run.currentCity, "北京市") << "tick " << t;
    }
}
