// The Sogou provider's two lanes tick by tick, with fake page browsers: the
// test plays the page's side (load ends, step reports, data rows) and reads
// what each lane injected, loaded and completed.
#include "engine/PageScripts.h"
#include "providers/dituSogou.h"
#include "support/Endpoints.h"
#include "tests/common/TestSupport.h"
#include "tests/providers/StepHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A scratch working directory holding a page-script library "LIB;".
class SogouSteps : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        QFile f("jqlite");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LIB;\n");
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    // One tick of the dispatcher; the scripts injected in it, per browser.
    void tick() {
        h.primary.clearScripts();
        h.secondary.clearScripts();
        sogou.tick(h);
    }
    static QStringList laneStart(const QString& city) {
        return {pageScript("sogou_library_switch"), pageScript("sogou_library_request"),
                pageScript("sogou_city_switch", QJsonObject{{"city", city}})};
    }
    static QString search(const QString& city, const QString& district, const QString& keyword) {
        return pageScript("sogou_search", QJsonObject{{"city", city}, {"district", district}, {"keyword", keyword}});
    }

    QTemporaryDir dir_;
    QString previous_;
    StepHarness h;
    TOBJSogou sogou;
};

} // namespace

TEST_F(SogouSteps, MainLaneFromPageLoadThroughTwoPagesToTheNextTask) {
    h.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@西湖区@@@酒店", "宁波市@@@@@@餐饮"});
    tick();
    EXPECT_TRUE(h.primary.scripts.isEmpty()) << "step -2: the stall check only";
    for (int i = 0; i < 3; ++i)
        h.primary.finishLoad();
    ASSERT_EQ(h.run.currentStep, 1);

    // The library is not in the page yet: the switch fails there and the
    // page asks for it; the tick after that injects it and goes back to 1.
    tick();
    EXPECT_EQ(h.primary.mainScripts(), laneStart("北京市"));
    h.primary.call("updateStep", {"20"});
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{"LIB;"});
    EXPECT_EQ(h.run.currentStep, 1) << "set back in the same tick";
    tick();
    EXPECT_EQ(h.primary.mainScripts(), laneStart("北京市"));
    h.primary.call("updateStep", {"21"});

    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{search("北京市", "", "餐饮")});
    h.primary.call("updateStep", {"3"});

    // A list with a "more" button: the reader clicks it and the step stays.
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{pageScript("sogou_list")});
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{pageScript("sogou_list")});
    h.primary.call("setDataRow", {"全聚德", "010-1", "前门", "", "", ""});
    h.primary.call("updateStep", {"4"});
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{pageScript("sogou_pager")});
    h.primary.call("updateStep", {"3"});  // next page
    tick();
    h.primary.call("setDataRow", {"东来顺", "", "王府井", "", "", ""});
    h.primary.call("updateStep", {"4"});
    tick();
    h.primary.call("updateStep", {"9"});  // last of two pages
    EXPECT_TRUE(h.hooks.events.isEmpty());

    tick();
    EXPECT_EQ(h.hooks.events, (QStringList{"blank", "pause 100", "load", "bound"}));
    EXPECT_EQ(h.run.currentStep, -2);
    EXPECT_EQ(h.run.currentCity, "杭州市");
    EXPECT_EQ(h.run.currentDistrict, "西湖区");
    EXPECT_EQ(h.run.currentKeyword, "酒店");
    EXPECT_TRUE(h.primary.scripts.isEmpty()) << "the task change ends the tick";
    EXPECT_EQ(h.primary.loads, (QStringList{"about:blank", endpoints().sogou + "/"}));

    ASSERT_EQ(h.rows.size(), 2);
    for (const RecordedRow& row : h.rows) {
        EXPECT_EQ(row.zone, "北京市");
        EXPECT_EQ(row.industry, "餐饮 ");
    }
    EXPECT_EQ(h.rows[1].phone, "");
}

TEST_F(SogouSteps, CitySwitchStaysOnItsStepUntilThePageShowsTheCity) {
    h.startRun(kSogou, {"杭州市@@@西湖区@@@餐饮"});
    h.run.currentStep = 21;
    // The page still shows another city: the search goes out with the city
    // in front and the step stays, so the next tick searches again.
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{search("杭州市", "西湖区", "餐饮")});
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{search("杭州市", "西湖区", "餐饮")});
    h.primary.call("updateStep", {"3"});
    tick();
    EXPECT_EQ(h.primary.mainScripts(), QStringList{pageScript("sogou_list")});
}

TEST_F(SogouSteps, SecondaryLaneTakesItsFirstTaskOnTheTwelfthTickAndSearchesOnTheThirteenth) {
    h.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮", "宁波市@@@江北区@@@餐饮"});
    for (int i = 0; i < 3; ++i)
        h.primary.finishLoad();
    for (int t = 1; t <= 11; ++t) {
        // The main lane makes progress: a new title on every tick.
        h.primary.call("setDataRow", {QStringLiteral("店%1").arg(t), "", "", "", "", ""});
        tick();
        ASSERT_TRUE(h.secondary.loads.isEmpty()) << "tick " << t;
        ASSERT_TRUE(h.secondary.scripts.isEmpty()) << "tick " << t;
    }
    EXPECT_EQ(h.run.form9Step, -2);
    h.primary.call("setDataRow", {"店12", "", "", "", "", ""});
    tick();
    EXPECT_EQ(h.secondary.loads, (QStringList{"about:blank", endpoints().sogou + "/"}));
    EXPECT_TRUE(h.hooks.events.contains("pause 100"));
    EXPECT_EQ(h.run.form9Step, 1) << "set at once, not after the load";
    EXPECT_EQ(h.run.form9City, "杭州市");
    EXPECT_EQ(h.run.currentCity, "北京市") << "the main lane keeps its task";
    EXPECT_TRUE(h.secondary.scripts.isEmpty());

    tick();
    EXPECT_EQ(h.secondary.mainScripts(), laneStart("杭州市"));
    h.secondary.call("updateStep", {"21"});
    tick();
    EXPECT_EQ(h.secondary.mainScripts(), QStringList{search("杭州市", "", "餐饮")});
    h.secondary.call("updateStep", {"3"});
    tick();
    h.secondary.call("setDataRow", {"楼外楼", "0571-1", "孤山路", "", "", ""});
    h.primary.call("setDataRow", {"全聚德", "010-1", "前门", "", "", ""});
    ASSERT_GE(h.rows.size(), 2);
    EXPECT_EQ(h.rows[h.rows.size() - 2].zone, "杭州市") << "each lane labels its records with its own task";
    EXPECT_EQ(h.rows.last().zone, "北京市");

    // The secondary lane's single page ends through its own detector: the
    // check after the read sees the new title, ten more see none, and the
    // next task starts at step 1.
    h.secondary.call("updateStep", {"4"});
    h.secondary.loads.clear();
    for (int t = 1; t <= 11; ++t) {
        h.primary.call("setDataRow", {QStringLiteral("主%1").arg(t), "", "", "", "", ""});
        tick();
        if (t < 11) {
            ASSERT_EQ(h.secondary.mainScripts(), QStringList{pageScript("sogou_pager")}) << t;
        }
    }
    EXPECT_EQ(h.run.form9City, "宁波市");
    EXPECT_EQ(h.run.form9District, "江北区");
    EXPECT_EQ(h.run.form9Step, 1);
    EXPECT_EQ(h.secondary.loads.size(), 2);
}

TEST_F(SogouSteps, MainLaneStallsAtNineAndALowStepAtTheTwelfthCheck) {
    struct Case {
        const char* name;
        int step;
        int ticksToStall;
    };
    for (const Case c : {Case{"step above 0, no new title", 4, 10}, Case{"page never loads", -1, 12}}) {
        StepHarness fresh;
        TOBJSogou provider;
        fresh.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮"});
        fresh.run.currentStep = c.step;
        for (int t = 1; t < c.ticksToStall; ++t)
            provider.processDituSogou(fresh);
        EXPECT_EQ(fresh.run.currentCity, "北京市") << c.name;
        provider.processDituSogou(fresh);
        EXPECT_EQ(fresh.run.currentCity, "杭州市") << c.name << ": the provider completes the task itself";
        EXPECT_EQ(fresh.run.currentStep, -2) << c.name;
    }
}

TEST_F(SogouSteps, SecondaryLaneWithoutACityAtTheSearchStepTakesTheNextTask) {
    h.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮"});
    h.run.currentStep = 3;
    h.run.form9Step = 21;
    tick();
    EXPECT_EQ(h.run.form9City, "杭州市");
    EXPECT_EQ(h.run.form9Step, 1);
    EXPECT_TRUE(h.secondary.scripts.isEmpty());
}

TEST_F(SogouSteps, RunEndsWhenBothLanesHaveFoundTheQueueEmpty) {
    // Secondary lane mid-task when the main lane finds the queue empty: its
    // task is not cut off; the run stops when the lane finishes it.
    {
        StepHarness fresh;
        TOBJSogou provider;
        fresh.startRun(kSogou, {"北京市@@@@@@餐饮"});
        fresh.run.currentStep = 9;
        fresh.run.form9Step = 3;
        fresh.run.form9City = "杭州市";
        provider.processDituSogou(fresh);
        EXPECT_EQ(fresh.run.currentStep, 999);
        EXPECT_TRUE(fresh.hooks.events.isEmpty()) << fresh.hooks.events.join(',').toStdString();
        fresh.run.form9Step = 9;  // the lane's task is done
        provider.processDituSogouBBB(fresh);
        EXPECT_EQ(fresh.run.form9Step, 999);
        EXPECT_EQ(fresh.hooks.events, QStringList{"stop"});
    }
    // The secondary lane finds it empty first: it waits at 999, and the run
    // stops when the main lane does too.
    {
        StepHarness fresh;
        TOBJSogou provider;
        fresh.startRun(kSogou, {"北京市@@@@@@餐饮"});
        fresh.run.currentStep = 4;
        fresh.run.form9Step = 9;
        fresh.run.form9City = "杭州市";
        provider.processDituSogouBBB(fresh);
        EXPECT_EQ(fresh.run.form9Step, 999);
        EXPECT_TRUE(fresh.hooks.events.isEmpty());
        EXPECT_TRUE(fresh.secondary.loads.isEmpty());
        fresh.run.currentStep = 9;
        provider.processDituSogou(fresh);
        EXPECT_EQ(fresh.hooks.events, QStringList{"stop"});
    }
}

TEST_F(SogouSteps, MissingLibraryLeavesTheStepUntilTheWatchdogGivesUp) {
    QFile::remove("jqlite");
    h.startRun(kSogou, {"北京市@@@@@@餐饮", "杭州市@@@@@@餐饮"});
    h.run.currentStep = 20;
    sogou.processDituSogou(h);
    EXPECT_TRUE(h.primary.scripts.isEmpty());
    EXPECT_EQ(h.run.currentStep, 20);
    for (int t = 0; t < 9; ++t)
        sogou.processDituSogou(h);
    EXPECT_EQ(h.run.currentCity, "杭州市");
}
