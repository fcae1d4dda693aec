// The Gaode step machine, tick by tick: a fake host page (the test plays the
// API's answers as page-bridge messages), a fake clock, the real page bridge
// and step protocol.
#include "tests/providers/StepHarness.h"

#include "engine/PageScripts.h"
#include "providers/dituGaode.h"
#include "support/Messages.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// One injected page script, taken apart: which file and its parameters.
struct Injected {
    QString name;
    QJsonObject args;
};

Injected parseScript(const QString& script) {
    for (const char* name : {"gaode_place_search", "gaode_business_areas"}) {
        const QString head = QStringLiteral("(") + pageScriptSource(name).trimmed() + QStringLiteral(")(");
        if (script.startsWith(head) && script.endsWith(QLatin1String(");"))) {
            const QString json = script.mid(head.size(), script.size() - head.size() - 2);
            return {name, QJsonDocument::fromJson(json.toUtf8()).object()};
        }
    }
    return {QStringLiteral("unknown"), {}};
}

class GaodeSteps : public ::testing::Test {
protected:
    GaodeSteps()
        : gaode([this] {
                    if (clockThrows) {
                        clockThrows = false;
                        throw std::runtime_error("clock");
                    }
                    return now;
                },
                [this](int ms) { h.hooks.events << QStringLiteral("pause %1").arg(ms); }) {
        previousHandler = setMessageHandler([this](const QString& text) { messages << text; });
    }
    ~GaodeSteps() override { setMessageHandler(previousHandler); }

    // Starts a run and lets the host page finish loading (step -2 -> -1).
    void start(const QStringList& tasks) {
        h.startRun(kGaode, tasks);
        h.run.pageLoadTick = now;
        h.primary.finishLoad();
    }

    // One tick; returns the scripts it injected.
    QList<Injected> tick() {
        h.primary.clearScripts();
        gaode.tick(h);
        QList<Injected> out;
        for (const QString& s : h.primary.mainScripts())
            out << parseScript(s);
        return out;
    }

    void page(const QString& name, const QStringList& args) { h.primary.call(name, args); }
    void row(const QString& title) { page("setDataRow", {title, "010-1", "addr", "u", "116.1", "39.9"}); }

    StepHarness h;
    std::uint32_t now = 1000;
    bool clockThrows = false;
    TOBJGaode gaode;
    QStringList messages;
    MessageHandler previousHandler;
};

TEST_F(GaodeSteps, CityModePagesUntilTheServiceEndsItThenTheNextTaskStartsAtPageOne) {
    start({"北京市@@@@@@餐饮", "上海市@@@@@@餐饮"});

    QList<Injected> s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].name, "gaode_place_search");
    EXPECT_EQ(s[0].args.value("mode").toString(), "city");
    EXPECT_EQ(s[0].args.value("city").toString(), "北京市");
    EXPECT_EQ(s[0].args.value("keyword").toString(), "餐饮");
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 1);
    EXPECT_EQ(s[0].args.value("placeUrl").toString(), TOBJGaode::placeUrlPrefix());

    row("甲");
    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 2);
    EXPECT_EQ(h.run.currentStep, -1) << "paging leaves the step alone";

    // A page with 0 hits (or a refused request): the next tick ends the task.
    page("updateStep", {"20"});
    s = tick();
    EXPECT_EQ(h.run.currentCity, "上海市");
    EXPECT_EQ(h.run.currentStep, 1);
    ASSERT_EQ(s.size(), 0) << "completion on step 20 injects nothing more in that tick";
    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("city").toString(), "上海市");
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 1);

    page("updateStep", {"20"});
    tick();
    EXPECT_EQ(h.run.currentStep, 999);
    EXPECT_TRUE(h.hooks.stopped);
    ASSERT_EQ(h.rows.size(), 1);
    EXPECT_EQ(h.rows[0].zone, "北京市");
    EXPECT_EQ(h.rows[0].industry, "餐饮 ");
}

TEST_F(GaodeSteps, AreaModeWorksEveryAreaAndSkipsMalformedEntriesOnePerTick) {
    start({"北京市@@@@@@餐饮"});
    tick();
    page("updateStep", {"5"});  // the city reported 800 hits or more

    QList<Injected> s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].name, "gaode_business_areas");
    EXPECT_EQ(s[0].args.value("city").toString(), "北京市");

    // The script moves to 3 at once; areas arrive afterwards. A district
    // without sub-areas comes as "NA"; a NaN centre is dropped by the bridge.
    page("updateStep", {"3"});
    page("setSearchArea", {"北京市", "朝阳区", "望京", "116.47", "39.99"});
    page("setSearchArea", {"北京市", "朝阳区", "坏点", "NaN", "NaN"});
    page("setSearchArea", {"北京市", "延庆区@x", "康庄", "115.9", "40.4"});  // six fields
    page("setSearchArea", {"北京市", "NA", "门头沟区", "116.1", "39.94"});
    ASSERT_EQ(h.run.searchAreaList.size(), 3);
    EXPECT_EQ(h.run.searchAreaList.last(), "北京市@NA@门头沟区@116.1@39.94");

    // Step 3 hands straight over to step 4 in the same tick.
    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].name, "gaode_place_search");
    EXPECT_EQ(s[0].args.value("mode").toString(), "area");
    EXPECT_EQ(s[0].args.value("areaCity").toString(), "北京市");
    EXPECT_EQ(s[0].args.value("lng").toString(), "116.47");
    EXPECT_EQ(s[0].args.value("lat").toString(), "39.99");
    EXPECT_EQ(s[0].args.value("keyword").toString(), "餐饮");
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 1);
    EXPECT_EQ(h.run.currentDistrict, "望京");
    EXPECT_EQ(h.run.currentStep, 4);

    row("望京烤鸭");
    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 2);

    // An empty page ends the area; the malformed entry costs one tick.
    page("updateStep", {"3"});
    EXPECT_EQ(tick().size(), 0);
    EXPECT_EQ(h.run.currentStep, 3);
    EXPECT_EQ(h.run.searchAreaList.size(), 1);

    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 1) << "a new area starts at page 1";
    EXPECT_EQ(h.run.currentDistrict, "门头沟区");
    EXPECT_EQ(s[0].args.value("lng").toString(), "116.1");

    // No area left: the task is complete (the queue is empty: the run ends).
    page("updateStep", {"3"});
    EXPECT_EQ(tick().size(), 0);
    EXPECT_EQ(h.run.currentStep, 999);
    EXPECT_TRUE(h.hooks.stopped);
    ASSERT_EQ(h.rows.size(), 1);
    EXPECT_EQ(h.rows[0].zone, "北京市");
}

TEST_F(GaodeSteps, AreasOfOneTaskNeverReachTheNext) {
    start({"北京市@@@@@@餐饮", "上海市@@@@@@餐饮"});
    tick();
    page("updateStep", {"5"});
    tick();
    page("updateStep", {"3"});
    page("setSearchArea", {"北京市", "朝阳区", "望京", "116.47", "39.99"});
    page("setSearchArea", {"北京市", "朝阳区", "三里屯", "116.45", "39.93"});
    tick();
    ASSERT_EQ(h.run.currentStep, 4);

    // The area search stalls and the task is abandoned with an area waiting.
    for (int i = 0; i < 40 && h.run.currentCity == "北京市"; ++i)
        tick();
    ASSERT_EQ(h.run.currentCity, "上海市");
    EXPECT_TRUE(h.run.searchAreaList.isEmpty()) << "三里屯 is dropped with its task";

    // A late area of 北京市 arrives while 上海市 is worked.
    page("setSearchArea", {"北京市", "海淀区", "中关村", "116.31", "39.98"});
    tick();

    // 上海市 goes to areas: only its own are searched.
    page("updateStep", {"5"});
    tick();
    page("updateStep", {"3"});
    page("setSearchArea", {"上海市", "黄浦区", "外滩", "121.49", "31.24"});
    const QList<Injected> s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("areaCity").toString(), "上海市");
    EXPECT_EQ(h.run.currentDistrict, "外滩");
    EXPECT_TRUE(h.run.searchAreaList.isEmpty());
}

TEST_F(GaodeSteps, TheReloadTickDoesNothingElseAndTheNextResumesAtTheSamePage) {
    start({"北京市@@@@@@餐饮"});
    tick();
    tick();
    ASSERT_EQ(h.run.pageIndex, 2);

    now += 180000;  // exactly 180 s: still fresh
    EXPECT_EQ(tick().size(), 1);
    ASSERT_EQ(h.run.pageIndex, 3);

    const int deadBefore = h.run.stepDeadDetect;
    h.primary.loads.clear();
    h.hooks.events.clear();
    now += 1;
    EXPECT_EQ(tick().size(), 0);
    EXPECT_EQ(h.primary.loads, (QStringList{"about:blank", startPageUrl(h.run.traits)}));
    EXPECT_EQ(h.hooks.events, QStringList{"pause 100"});
    EXPECT_EQ(h.run.pageLoadTick, now);
    EXPECT_EQ(h.run.pageIndex, 3);
    EXPECT_EQ(h.run.currentStep, -1);
    EXPECT_EQ(h.run.stepDeadDetect, deadBefore) << "no stall check on a reload tick";

    const QList<Injected> s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("pageIndex").toInt(), 4);
}

TEST_F(GaodeSteps, ThirtyUnchangedTicksKeepTheTaskTheThirtyFirstEndsIt) {
    start({"北京市@@@@@@餐饮", "上海市@@@@@@餐饮"});
    tick();  // the first check sees the step move from the detector's last value
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(h.run.currentCity, "北京市");
    tick();
    EXPECT_EQ(h.run.currentCity, "上海市");
    EXPECT_EQ(h.run.stepDeadDetect, 0);
}

TEST_F(GaodeSteps, RowsThatDoNotChangeTheCountStillCountAsProgress) {
    start({"北京市@@@@@@餐饮", "上海市@@@@@@餐饮"});
    tick();
    // The same title again and again: every row after the first is refused
    // by intake, so the count label stays put, yet the service answers.
    for (int i = 0; i < 40; ++i) {
        row(QStringLiteral("重复店"));
        row(i % 2 ? QStringLiteral("甲") : QStringLiteral("乙"));
        tick();
    }
    EXPECT_EQ(h.run.currentCity, "北京市");
    EXPECT_EQ(h.accepted, 3) << "nothing new was accepted after the first tick";
}

TEST_F(GaodeSteps, AFaultInATickIsReportedAndTheRunGoesOn) {
    start({"北京市@@@@@@餐饮"});
    clockThrows = true;
    EXPECT_TRUE(tick().isEmpty());
    EXPECT_EQ(messages, QStringList{"软件遇到异常"});
    EXPECT_EQ(tick().size(), 1);
    EXPECT_TRUE(h.runActive());
}

TEST_F(GaodeSteps, TaskTextsReachTheScriptsAsTheyAre) {
    const QString city = QStringLiteral("O'Bri\"en\\市\n');alert(1);//");
    start({city + "@@@@@@餐'饮"});
    QList<Injected> s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("city").toString(), city);
    EXPECT_EQ(s[0].args.value("keyword").toString(), "餐'饮");
    page("updateStep", {"5"});
    s = tick();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].args.value("city").toString(), city);
}

} // namespace
