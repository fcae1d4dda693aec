// The Baidu step machine tick by tick against the fake page browser, and its
// workers against the fake Baidu site.
#include "tests/providers/StepHarness.h"

#include "engine/PageLibrary.h"
#include "engine/PageScripts.h"
#include "providers/FetchWorkers.h"
#include "providers/dituBaidu.h"
#include "tests/fakes/FakeBaiduSite.h"
#include "tests/fakes/FakeMapServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

const QString kPrefix = "http://map.baidu.com/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&pcevaname=pc4.1";
const QString kFirstPage = kPrefix + "&qt=s&da_src=searchBox.button&wd=%E9%A4%90&pn=0&sug=0&nn=0&u_loc=&t=17";
const QString kNextPage = kPrefix + "&qt=s&da_src=pcmappg.page&wd=%E9%A4%90&pn=1&sug=0&nn=10&u_loc=&t=18";

struct Recorded {
    QList<BaiduFetchRequest> started;
    TOBJBaidu provider{[this](ProviderContext&, const BaiduFetchRequest& r) { started << r; }};
};

// The page has loaded (main frame and its two sub-frames): step 1.
void loadPage(StepHarness& h) {
    h.primary.finishLoad("main");
    h.primary.finishLoad("frame-1");
    h.primary.finishLoad("frame-2");
    ASSERT_EQ(h.run.currentStep, 1);
}

QStringList tickScripts(StepHarness& h, TOBJBaidu& baidu) {
    h.primary.clearScripts();
    baidu.processDituBaidu(h);
    return h.primary.mainScripts();
}

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

} // namespace

TEST(BaiduStepMachine, ATasksCourseTickByTick) {
    StepHarness h;
    Recorded r;
    h.startRun(kBaidu, {"杭州市@@@西湖区@@@餐饮", "宁波市@@@@@@酒店"});

    // -2: the page is loading; nothing is injected.
    EXPECT_TRUE(tickScripts(h, r.provider).isEmpty());
    loadPage(h);

    // 1: the three search scripts. The library is not in the page yet: the
    // request script reports 20 and the search script fails.
    const QStringList search = {pageScript("baidu_library_switch"), pageScript("baidu_library_request"),
                                pageScript("baidu_search", {{"text", "杭州市 西湖区 餐饮 "}})};
    EXPECT_EQ(tickScripts(h, r.provider), search);
    h.primary.call("updateStep", {"20"});

    // 20: the library goes in, and the next tick searches again.
    EXPECT_EQ(tickScripts(h, r.provider), QStringList{loadPageLibrary()});
    EXPECT_EQ(h.run.currentStep, 1);
    EXPECT_EQ(tickScripts(h, r.provider), search);
    h.primary.call("updateStep", {"15"});

    // The page's search request is kept by the bridge and handed to a
    // first-page worker of the task on the next tick.
    h.primary.respond(kFirstPage);
    EXPECT_GT(h.run.stepDeadDetect, 0);
    EXPECT_TRUE(tickScripts(h, r.provider).isEmpty());
    ASSERT_EQ(r.started.size(), 1);
    EXPECT_EQ(r.started[0].url, kFirstPage);
    EXPECT_EQ(r.started[0].city, "杭州市");
    EXPECT_EQ(r.started[0].keyword, "餐饮");
    EXPECT_EQ(r.started[0].runGeneration, h.run.runGeneration);
    EXPECT_TRUE(h.run.capturedUrlList.isEmpty());
    EXPECT_EQ(h.run.stepDeadDetect, 0);
    EXPECT_EQ(h.run.currentStep, 15);

    // 15: the next-page link is clicked (16); nothing kept yet, so the next
    // tick clicks again.
    const QStringList click = {pageScript("baidu_next_page")};
    EXPECT_EQ(tickScripts(h, r.provider), click);
    EXPECT_EQ(h.run.currentStep, 16);
    EXPECT_EQ(tickScripts(h, r.provider), click);
    EXPECT_EQ(h.run.currentStep, 16);

    // The paged request goes to a paging worker: 17.
    h.primary.respond(kNextPage);
    EXPECT_TRUE(tickScripts(h, r.provider).isEmpty());
    ASSERT_EQ(r.started.size(), 2);
    EXPECT_EQ(r.started[1].url, kNextPage);
    EXPECT_EQ(h.run.currentStep, 17);

    // 17: only the stall check; the 11th tick after the hand-over ends the
    // task and the page is loaded again for the next one.
    int ticks = 0;
    while (h.run.currentCity == "杭州市" && ticks < 20) {
        ++ticks;
        EXPECT_TRUE(tickScripts(h, r.provider).isEmpty()) << ticks;
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(h.run.currentStep, -2);
    EXPECT_EQ(h.hooks.events, (QStringList{"blank", "pause 100", "load", "bound"}));
    EXPECT_EQ(h.primary.loads.last(), startPageUrl(h.run.traits));
    EXPECT_EQ(h.run.currentKeyword, "酒店");
    EXPECT_EQ(r.started.size(), 2);

    // The next task's search text: no district, two blanks.
    loadPage(h);
    EXPECT_EQ(tickScripts(h, r.provider).value(2), pageScript("baidu_search", {{"text", "宁波市  酒店 "}}));
}

TEST(BaiduStepMachine, NoCaptureEndsTheTaskOnTheEleventhTick) {
    StepHarness h;
    Recorded r;
    h.startRun(kBaidu, {"杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮"});
    loadPage(h);
    int ticks = 0;
    QList<int> clickTicks;
    while (h.run.currentCity == "杭州市" && ticks < 30) {
        ++ticks;
        const QStringList scripts = tickScripts(h, r.provider);
        if (scripts == QStringList{pageScript("baidu_next_page")})
            clickTicks << ticks;
        if (ticks == 1)
            h.primary.call("updateStep", {"15"});  // the library was there: searched
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(clickTicks, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(r.started.isEmpty());
}

TEST(BaiduStepMachine, WhatAKeptRequestStarts) {
    const QString firstWithPn1 = kPrefix + "&qt=s&da_src=searchBox.button&pn=1&nn=0&t=1";
    const QString pn2 = kPrefix + "&qt=s&da_src=pcmappg.page&pn=2&nn=20&t=1";
    struct Case {
        const char* name;
        int step;
        QStringList kept;
        QStringList started;
        int stepAfter;
        bool keptAfter;
    } cases[] = {
        {"one of each kind per tick", 15, {kNextPage, kFirstPage, firstWithPn1, kNextPage}, {kNextPage, kFirstPage},
         17, false},
        {"pn=1 with searchBox and nn=0 is a first page", 16, {firstWithPn1}, {firstWithPn1}, 16, false},
        {"neither kind: dropped", 15, {pn2}, {}, 15, false},
        {"17: left alone", 17, {kNextPage}, {}, 17, true},
        {"a search discards what an earlier page left", 1, {kFirstPage}, {}, 1, false},
    };
    for (const Case& c : cases) {
        StepHarness h;
        Recorded r;
        h.startRun(kBaidu, {"杭州市@@@@@@餐饮"});
        h.run.currentStep = c.step;
        h.run.capturedUrlList = c.kept;
        r.provider.processDituBaidu(h);
        QStringList started;
        for (const BaiduFetchRequest& s : r.started)
            started << s.url;
        EXPECT_EQ(started, c.started) << c.name;
        EXPECT_EQ(h.run.currentStep, c.stepAfter) << c.name;
        EXPECT_EQ(!h.run.capturedUrlList.isEmpty(), c.keptAfter) << c.name;
    }
}

TEST(BaiduWorkers, RecordsKeepTheirTaskAndStopWithTheirRun) {
    FakeMapServices services;
    QList<FakePoi> many;
    for (int i = 0; i < 300; ++i)
        many.append({QStringLiteral("店%1").arg(i), "13800000000", "路", 120.2, 30.3});
    services.setPois("杭州市", "餐饮", many);
    const QString base = services.site("baidu")->baseUrl();
    const QString paged = base + "/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&qt=s&da_src=pcmappg.page&wd=" +
                          QString::fromLatin1(QUrl::toPercentEncoding("杭州市  餐饮 ")) + "&pn=1&nn=10&t=1";

    StepHarness h;
    FetchWorkers workers;  // ends before the harness it hands over to
    TOBJBaidu baidu(workers);
    h.startRun(kBaidu, {"杭州市@@@@@@餐饮", "宁波市@@@@@@酒店"});
    h.run.currentStep = 15;
    h.run.capturedUrlList = {paged};
    // At the third record another task becomes current while the worker
    // hands over: its records stay filed under the task that started it.
    // At the fifth the run is stopped and a new one started at once: the
    // worker ends at its next record instead of paging on.
    int before = -1;
    h.afterRow = [&] {
        if (h.rows.size() == 3)
            h.protocol.commonCompletedQuery();
        if (h.rows.size() == 5) {
            h.active = false;
            before = int(h.rows.size());
            h.startRun(kBaidu, {"宁波市@@@@@@酒店"});
        }
    };
    baidu.processDituBaidu(h);
    ASSERT_TRUE(waitFor([&] { return before > 0 && workers.activeCount() == 0; }));
    for (const RecordedRow& row : h.rows) {
        EXPECT_EQ(row.zone, "杭州市");
        EXPECT_EQ(row.industry, "餐饮 ");
    }
    EXPECT_EQ(h.rows[0].title, "店0");
    EXPECT_EQ(h.rows[0].x, "120.2");
    EXPECT_EQ(h.rows[0].y, "30.3");

    // Nothing of the first run arrived in the second.
    EXPECT_EQ(h.rows.size(), before);
    EXPECT_EQ(services.requestLog(), QStringList{"baidu 杭州市|餐饮|0"});
}
