// The Tuba step machine tick by tick: the fake page browser plays the search
// page (load ends, setDataRow and updateStep calls) and the real page bridge,
// watchdog and completion act on them.
#include "tests/providers/StepHarness.h"
#include "engine/PageScripts.h"
#include "providers/dituTuba.h"
#include "support/Endpoints.h"
#include "support/Escaping.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The two scripts of a tick, extraction first.
QStringList tickScripts() { return {pageScript("tuba_extract"), pageScript("tuba_next_page")}; }

QString searchUrl(const QString& city, const QString& k) {
    return endpoints().tuba + "/search/#c=" + encodeQueryValue(city) + "&k=" + encodeQueryValue(k) +
           "&pn=1&rn=10&wf=ls";
}

// The page reports one listing, as the extraction script does for an entry.
void reportRow(StepHarness& h, const QString& title, const QString& link = {}) {
    h.primary.call("setDataRow", {title, "0769-2222" + title.right(4), "路" + title, link, "", ""});
}

class TubaStepTest : public ::testing::Test {
protected:
    // One tick; returns the scripts it ran in the main frame.
    QStringList tick() {
        h.primary.clearScripts();
        tuba.tick(h);
        return h.primary.mainScripts();
    }
    StepHarness h;
    TOBJTuba tuba;
};

} // namespace

TEST(TubaSearchUrl, CityInTheFragmentAndDistrictJoinedToTheKeyword) {
    struct Case {
        QString city, district, keyword, expected;
    };
    const QList<Case> cases = {
        {"北京市", "朝阳区", "餐饮",
         "/search/#c=%E5%8C%97%E4%BA%AC%E5%B8%82&k=%E6%9C%9D%E9%98%B3%E5%8C%BA%E9%A4%90%E9%A5%AE&pn=1&rn=10&wf=ls"},
        {"北京市", "", "餐饮", "/search/#c=%E5%8C%97%E4%BA%AC%E5%B8%82&k=%E9%A4%90%E9%A5%AE&pn=1&rn=10&wf=ls"},
        // Each value is encoded on its own: the page's split at '&' and '='
        // cannot cut it.
        {"A&B", "", "k=v&x=1+2#", "/search/#c=A%26B&k=k%3Dv%26x%3D1%2B2%23&pn=1&rn=10&wf=ls"},
    };
    for (const Case& c : cases) {
        RunState state;
        state.currentCity = c.city;
        state.currentDistrict = c.district;
        state.currentKeyword = c.keyword;
        EXPECT_EQ(TOBJTuba::buildSearchUrl(state), endpoints().tuba + c.expected) << c.district.toStdString();
    }
}

TEST_F(TubaStepTest, ATaskIsReadPageByPageAndEndsAtTheSixthTickWithTheSameLastTitle) {
    h.startRun(kTuba, {"东莞市@@@@@@餐饮", "东莞市@@@@@@酒店"});

    // First tick: the search page, nothing else (no watchdog, no scripts).
    EXPECT_TRUE(tick().isEmpty());
    EXPECT_EQ(h.primary.loads, QStringList{searchUrl("东莞市", "餐饮")});
    EXPECT_EQ(h.run.currentStep, -1);
    EXPECT_EQ(h.run.stepStallCount, 0);

    // Scripts run while the page is still loading, extraction first.
    EXPECT_EQ(tick(), tickScripts());
    h.primary.finishLoad();
    EXPECT_EQ(h.run.currentStep, 0);

    // Page 1 is reported and its ">" clicked; pages 2 and 3 follow, one a tick.
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(tick(), tickScripts()) << page;
        reportRow(h, QString("店%1-1").arg(page), "http://x/poi/1");
        reportRow(h, QString("店%1-2").arg(page));
        if (page < 3)
            h.primary.call("updateStep", {"1"});
    }
    EXPECT_EQ(h.run.currentStep, 1);
    ASSERT_EQ(h.rows.size(), 6);
    const RecordedRow& first = h.rows.first();
    EXPECT_EQ(first.zone, "东莞市");
    EXPECT_EQ(first.industry, "餐饮 ");
    EXPECT_EQ(first.url, "http://x/poi/1");
    EXPECT_EQ(first.x, "");
    EXPECT_EQ(first.y, "");
    EXPECT_EQ(h.rows[1].url, "");

    // The last page has no ">": it is reported again on every tick. The check
    // after the page changed is not yet unchanged; the next five are, and the
    // sixth unchanged one gives the task up.
    for (int t = 1; t <= 6; ++t) {
        tick();
        EXPECT_TRUE(h.hooks.events.isEmpty()) << t;
        reportRow(h, "店3-1");
        reportRow(h, "店3-2");
    }
    tick();
    EXPECT_EQ(h.hooks.events, (QStringList{"blank", "pause 100", "bound"}));
    EXPECT_EQ(h.run.currentStep, -2);
    EXPECT_EQ(h.run.currentKeyword, "酒店");
    EXPECT_EQ(h.primary.mainScripts(), (QStringList{})) << "no scripts on the tick that ends a task";

    // Next tick: the next task's page.
    EXPECT_TRUE(tick().isEmpty());
    EXPECT_EQ(h.primary.loads.last(), searchUrl("东莞市", "酒店"));
    EXPECT_EQ(h.accepted, 6);
}

// However the blank page's load end falls around the next task's first tick,
// that task gets its page, exactly once, and its scripts run.
TEST_F(TubaStepTest, ALateLoadEndOfTheBlankPageNeverSkipsATask) {
    enum class BlankLoadEnd { BeforeTheTick, AfterTheTick, Twice };
    for (BlankLoadEnd order : {BlankLoadEnd::BeforeTheTick, BlankLoadEnd::AfterTheTick, BlankLoadEnd::Twice}) {
        SCOPED_TRACE(int(order));
        StepHarness h;
        TOBJTuba tuba;
        h.startRun(kTuba, {"中山市@@@@@@餐饮", "中山市@@@@@@酒店", "中山市@@@@@@花店"});
        tuba.tick(h);
        h.primary.finishLoad();

        for (const QString& next : {QString("酒店"), QString("花店")}) {
            h.primary.loads.clear();
            h.run.currentStep = 1;
            h.protocol.commonCompletedQuery();
            ASSERT_EQ(h.run.currentStep, -2);
            ASSERT_EQ(h.primary.loads, QStringList{"about:blank"});

            if (order != BlankLoadEnd::AfterTheTick)
                h.primary.finishLoad();
            if (order == BlankLoadEnd::Twice) {
                h.primary.finishLoad();
                h.primary.call("updateStep", {"1"});  // a late click report of the old page
            }
            h.primary.clearScripts();
            tuba.tick(h);
            EXPECT_EQ(h.primary.loads, (QStringList{"about:blank", searchUrl("中山市", next)}));
            EXPECT_EQ(h.run.currentStep, -1);
            if (order == BlankLoadEnd::AfterTheTick)
                h.primary.finishLoad();
            h.primary.finishLoad();  // the search page's own

            h.primary.clearScripts();
            tuba.tick(h);
            EXPECT_EQ(h.primary.mainScripts(), tickScripts());
            EXPECT_EQ(h.primary.loads.size(), 2) << "the page is loaded once per task";
        }
    }
}

TEST_F(TubaStepTest, APageThatNeverLoadsIsGivenUpAtTheTwelfthCheck) {
    h.startRun(kTuba, {"东莞市@@@@@@餐饮", "东莞市@@@@@@酒店"});
    tick();  // loads; the page never finishes
    for (int check = 1; check < 12; ++check) {
        tick();
        ASSERT_TRUE(h.hooks.events.isEmpty()) << check;
    }
    tick();
    EXPECT_EQ(h.hooks.events.first(), "blank");
    EXPECT_EQ(h.run.currentKeyword, "酒店");
}

// A page that shows nothing: no title ever arrives, so every check from the
// first is unchanged; the last task's end ends the run.
TEST_F(TubaStepTest, AnEmptyLastTaskEndsTheRunAtTheSixthCheck) {
    h.startRun(kTuba, {"东莞市@@@@@@餐饮"});
    tick();
    h.primary.finishLoad();
    h.primary.call("updateStep", {"1"});
    for (int t = 0; t < 5; ++t)
        tick();
    EXPECT_TRUE(h.hooks.events.isEmpty());
    tick();
    EXPECT_EQ(h.run.currentStep, 999);
    EXPECT_TRUE(h.hooks.stopped);
}
