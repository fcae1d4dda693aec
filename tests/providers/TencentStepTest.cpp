#include "tests/providers/StepHarness.h"
#include "providers/dituTengxunAPI.h"
#include "support/Endpoints.h"
#include "tests/common/TestSupport.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The Tencent step machine with page requests recorded instead of fetched.
struct TencentHarness : StepHarness {
    QList<QqPageRequest> requests;
    TOBJTengxunAPI provider{[this](ProviderContext&, const QqPageRequest& r) { requests << r; }};

    int pageOf(const QqPageRequest& r) const {
        return QUrlQuery(QUrl(r.url).query()).queryItemValue("page_index").toInt();
    }
};

} // namespace

TEST(TencentStepMachine, PagesRequestedForAReportedTotal) {
    struct Case {
        int total;
        int pages;
    } cases[] = {{1, 1}, {20, 1}, {21, 2}, {45, 3}, {181, 10}, {1000, 10}};
    for (const auto& c : cases) {
        TencentHarness h;
        h.startRun(kTencent, {"杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮"});
        h.provider.tick(h);  // page 1
        ASSERT_EQ(h.requests.size(), 1);
        h.run.qqTotalCount = c.total;  // page 1's answer arrives
        int ticks = 0;
        while (h.run.currentCity == "杭州市" && ticks < 30) {
            ++ticks;
            h.provider.tick(h);
        }
        int forTask = 0;
        for (const auto& r : h.requests)
            if (r.city == "杭州市") {
                ++forTask;
                EXPECT_EQ(h.pageOf(r), forTask) << c.total;
            }
        EXPECT_EQ(forTask, c.pages) << "total " << c.total;
        // One new page per tick, then completion on the tick after the last.
        EXPECT_EQ(ticks, c.pages) << "total " << c.total;
        EXPECT_EQ(h.run.qqTotalCount, -1);
    }
}

TEST(TencentStepMachine, UnansweredFirstPageEndsTheTaskThroughTheWatchdog) {
    TencentHarness h;
    h.startRun(kTencent, {"杭州市@@@@@@餐饮", "宁波市@@@上城区@@@餐饮"});
    int ticks = 0;
    while (h.run.currentCity == "杭州市" && ticks < 40) {
        ++ticks;
        h.provider.tick(h);
    }
    // Page 1 on tick 1, then eleven checks without progress.
    EXPECT_EQ(ticks, 12);
    ASSERT_EQ(h.requests.size(), 2);
    // The next task asks for its own page 1 on the same tick, with its
    // district written right after the city, and a total not yet known.
    EXPECT_EQ(h.requests[1].city, "宁波市");
    EXPECT_EQ(h.pageOf(h.requests[1]), 1);
    EXPECT_TRUE(QUrl::fromPercentEncoding(h.requests[1].url.toUtf8()).contains("region(宁波市上城区,0)"));
    EXPECT_EQ(h.run.qqTotalCount, 0);
}

TEST(TencentStepMachine, ATaskWithManyPagesIsNotCutOffByTheWatchdog) {
    TencentHarness h;
    h.startRun(kTencent, {"杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮"});
    h.provider.tick(h);
    // The total arrives late, after ten silent ticks.
    for (int i = 0; i < 9; ++i)
        h.provider.tick(h);
    h.run.qqTotalCount = 200;
    while (h.run.currentCity == "杭州市")
        h.provider.tick(h);
    int forTask = 0;
    for (const auto& r : h.requests)
        forTask += r.city == "杭州市";
    EXPECT_EQ(forTask, 10);
}

TEST(TencentStepMachine, RequestUrlEncodingAndOrder) {
    Endpoints hosts;
    hosts.tencent = "https://example.test";
    setEndpoints(hosts);
    const QString url = TOBJTengxunAPI::buildQqSearchUrl("杭州市", "餐饮", "KEY-1", 3);
    setEndpoints(Endpoints());
    EXPECT_EQ(url, "https://example.test/ws/place/v1/search?keyword=%E9%A4%90%E9%A5%AE%20&boundary=region("
                   "%E6%9D%AD%E5%B7%9E%E5%B8%82,0)&key=KEY-1&page_size=20&page_index=3&orderby=_distance");
}

TEST(TencentAnswer, ParsesCountRecordsAndCoordinates) {
    int count = -5;
    QList<QqRecord> records;
    const QString good = R"({"status":0,"message":"query ok","count":45,"data":[
        {"title":"甲","tel":"0571-1","address":"路","location":{"lat":39.98,"lng":116.31}},
        null,
        {"title":"乙"}]})";
    ASSERT_TRUE(parseQqAnswer(good, &count, &records));
    EXPECT_EQ(count, 45);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].X, "39.98");
    EXPECT_EQ(records[0].Y, "116.31");
    EXPECT_TRUE(records[1].X.isEmpty());
    EXPECT_TRUE(records[1].xxtel.isEmpty());

    EXPECT_FALSE(parseQqAnswer(R"({"status":311,"message":"key格式错误"})", &count, &records));
    EXPECT_FALSE(parseQqAnswer("query ok but not json", &count, &records));
    EXPECT_FALSE(parseQqAnswer(R"({"message":"query ok"})", &count, &records));

    // A total sent as a numeric string pages like a number.
    ASSERT_TRUE(parseQqAnswer(R"({"status":0,"message":"query ok","count":"45","data":[]})", &count, &records));
    EXPECT_EQ(count, 45);
}
