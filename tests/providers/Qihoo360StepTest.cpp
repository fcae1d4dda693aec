// The 360 provider's two lanes tick by tick, with fake page browsers: the
// test plays the page's side and reads what each lane injected and loaded.
#include "engine/PageScripts.h"
#include "providers/ditu360.h"
#include "support/Endpoints.h"
#include "tests/common/TestSupport.h"
#include "tests/providers/StepHarness.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The secondary lane loads the 360 endpoint with this path appended, right after blanking its
// page.
const QString kOld = QStringLiteral("/old");

// Builds the exact search script a lane is expected to inject, so tests compare whole script
// texts. A task without a district, such as "北京市@@@@@@餐饮", gives an empty district.
QString search(const QString& city, const QString& district, const QString& keyword) {
    return pageScript("qihoo360_search", QJsonObject{{"city", city}, {"district", district}, {"keyword", keyword}});
}
// The list reader and the pager, injected together on every step-3 tick.
QStringList readAndPage() { return {pageScript("qihoo360_list"), pageScript("qihoo360_pager")}; }

// A harness and provider pair. tick clears both browsers' script records first, so each check sees
// only what that one tick injected.
struct Lanes {
    StepHarness h;
    TOBJ360 provider;
    void tick() {
        h.primary.clearScripts();
        h.secondary.clearScripts();
        provider.tick(h);
    }
};

} // namespace

// The form9 fields hold the secondary lane's task. The main lane keeps the first queued task while
// the secondary takes the next one (杭州市) on the first tick.
TEST(Qihoo360Steps, BothLanesWorkFromTheFirstTickEachUnderItsOwnTask) {
    Lanes l;
    StepHarness& h = l.h;
    h.startRun(kQihoo360, {"北京市@@@@@@餐饮", "杭州市@@@西湖区@@@酒店", "宁波市@@@@@@餐饮"});

    // First tick: the main page is still loading; the secondary lane has no
    // task and takes the first queued one at once.
    l.tick();
    EXPECT_TRUE(h.primary.scripts.isEmpty());
    EXPECT_EQ(h.run.form9City, "杭州市");
    EXPECT_EQ(h.run.form9District, "西湖区");
    EXPECT_EQ(h.run.form9Keyword, "酒店");
    EXPECT_EQ(h.run.form9Step, 1);
    // Taking a task reloads the secondary page: blank first, then the endpoint, with one 100 ms
    // pause recorded between.
    EXPECT_EQ(h.secondary.loads, (QStringList{"about:blank", endpoints().qihoo360 + kOld}));
    EXPECT_EQ(h.hooks.events, QStringList{"pause 100"});
    EXPECT_TRUE(h.secondary.scripts.isEmpty()) << "the task change ends the lane's tick";

    // Step -1 does nothing; from 0 on the main lane searches.
    h.primary.finishLoad();
    // The main page is at step -1 after its first load, so only the secondary lane injects here.
    l.tick();
    EXPECT_TRUE(h.primary.scripts.isEmpty());
    EXPECT_EQ(h.secondary.mainScripts(), QStringList{search("杭州市", "西湖区", "酒店")});
    h.primary.finishLoad();
    l.tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{search("北京市", "", "餐饮")});
    EXPECT_EQ(h.secondary.mainScripts(), QStringList{search("杭州市", "西湖区", "酒店")})
        << "repeated until the page reports it";

    h.primary.call("updateStep", {"3"});
    h.secondary.call("updateStep", {"3"});
    l.tick();
    EXPECT_EQ(h.primary.mainScripts(), readAndPage());
    EXPECT_EQ(h.secondary.mainScripts(), readAndPage());
    // Each row is filed under the task of the lane whose page sent it. The industry carries a
    // trailing blank, for example "餐饮 ".
    h.primary.call("setDataRow", {"全聚德 - 详情>>", "010-1", "地址：前门", "", "", ""});
    h.secondary.call("setDataRow", {"楼外楼", "0571-1", "孤山路", "", "", ""});
    ASSERT_EQ(h.rows.size(), 2);
    EXPECT_EQ(h.rows[0].zone, "北京市");
    EXPECT_EQ(h.rows[0].industry, "餐饮 ");
    EXPECT_EQ(h.rows[1].zone, "杭州市");
    EXPECT_EQ(h.rows[1].industry, "酒店 ");
    l.tick();
    EXPECT_EQ(h.primary.mainScripts(), readAndPage()) << "step 3 reads and pages on every tick";
}

// Both steps are forced to 3 and each lane gets one row. Ticks one to five must each inject
// read-and-page on both lanes. On the sixth, the main lane moves to 宁波市 at step -2 and injects
// nothing. The secondary lane reloads for 温州市 and searches in the same tick.
TEST(Qihoo360Steps, EachLaneEndsItsTaskAfterFiveChecksWithoutANewTitle) {
    Lanes l;
    StepHarness& h = l.h;
    h.startRun(kQihoo360, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮", "温州市@@@@@@餐饮"});
    l.tick();  // secondary takes 杭州市
    h.run.currentStep = 3;
    h.run.form9Step = 3;
    h.primary.call("setDataRow", {"甲", "", "", "", "", ""});
    h.secondary.call("setDataRow", {"乙", "", "", "", "", ""});
    h.hooks.events.clear();
    h.secondary.loads.clear();
    // The check after the rows sees new titles; four more unchanged checks
    // are within the limit; the fifth ends both tasks.
    for (int t = 1; t <= 5; ++t) {
        l.tick();
        ASSERT_EQ(h.primary.mainScripts(), readAndPage()) << t;
        ASSERT_EQ(h.secondary.mainScripts(), readAndPage()) << t;
    }
    l.tick();
    EXPECT_EQ(h.run.currentCity, "宁波市");
    EXPECT_EQ(h.run.currentStep, -2);
    EXPECT_TRUE(h.primary.scripts.isEmpty());
    EXPECT_EQ(h.run.form9City, "温州市");
    EXPECT_EQ(h.secondary.loads, (QStringList{"about:blank", endpoints().qihoo360 + kOld}));
    EXPECT_EQ(h.secondary.mainScripts(), QStringList{search("温州市", "", "餐饮")})
        << "a task change by the detector is followed by the new task's search";
}

// Covers both orders of finishing. The main lane's completion only sets step 999 while the
// secondary still has a task. With form9DeadCounter preset to 4, one more check gives up the
// secondary task; with the queue empty, form9Step becomes 999. The run stops only when the second
// lane also finds the queue empty.
TEST(Qihoo360Steps, RunEndsOnlyWhenBothLanesHaveFoundTheQueueEmpty) {
    struct Case {
        const char* name;
        bool mainFirst;
    };
    for (const Case c : {Case{"main lane first", true}, Case{"secondary lane first", false}}) {
        Lanes l;
        StepHarness& h = l.h;
        h.startRun(kQihoo360, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮"});
        l.tick();  // secondary takes 杭州市; the queue is now empty
        if (c.mainFirst) {
            h.protocol.commonCompletedQuery();
            EXPECT_EQ(h.run.currentStep, 999) << c.name;
            EXPECT_FALSE(h.hooks.stopped) << c.name << ": the secondary lane still has a task";
            l.provider.processDitu360BBB(h);
            EXPECT_FALSE(h.hooks.stopped) << c.name;
            l.h.run.form9DeadCounter = 4;
            l.provider.processDitu360BBB(h);
            EXPECT_EQ(h.run.form9Step, 999) << c.name;
            EXPECT_TRUE(h.hooks.stopped) << c.name;
        } else {
            h.run.form9DeadCounter = 4;
            l.provider.processDitu360BBB(h);
            EXPECT_EQ(h.run.form9Step, 999) << c.name;
            EXPECT_FALSE(h.hooks.stopped) << c.name;
            l.provider.processDitu360BBB(h);
            EXPECT_FALSE(h.hooks.stopped) << c.name << ": the lane keeps waiting";
            h.protocol.commonCompletedQuery();
            EXPECT_TRUE(h.hooks.stopped) << c.name;
        }
        // In either order the stop hook fires exactly once.
        EXPECT_EQ(h.hooks.events.count("stop"), 1) << c.name;
    }
}

// With form9Step held at 0, eleven calls of detectDead return false and keep 杭州市. The twelfth
// returns true and gives the secondary lane the next queued task at step 1.
TEST(Qihoo360Steps, SecondaryLaneStuckAtALowStepIsGivenUpAtTheTwelfthCheck) {
    Lanes l;
    StepHarness& h = l.h;
    h.startRun(kQihoo360, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮"});
    l.tick();
    h.run.form9Step = 0;
    for (int t = 1; t < 12; ++t)
        ASSERT_FALSE(TOBJ360::detectDead(h, 4)) << t;
    EXPECT_EQ(h.run.form9City, "杭州市");
    EXPECT_TRUE(TOBJ360::detectDead(h, 4));
    EXPECT_EQ(h.run.form9City, "宁波市");
    EXPECT_EQ(h.run.form9Step, 1);
}
