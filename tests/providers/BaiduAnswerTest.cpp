// The Baidu worker's pure parts: the coordinate conversion, the paging
// rewrites of a kept request, the paging loop's end rules and the reading of
// one answer. Pages are served from a table and records collected in place of
// HTTP and the main thread.
#include "providers/BaiduMercator.h"
#include "providers/dituBaidu.h"

#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Worker with pages from a table keyed by pn ("" for pages past the table,
// and for a URL without pn); records and fetched URLs are kept.
struct PagedService {
    QMap<int, QString> pages;
    QStringList fetched;
    QList<Listing> delivered;
    int acceptBeforeStop = -1;  // deliveries accepted before the run "ends"

    FetchDataThread worker(const QString& url) {
        BaiduFetchRequest request{url, QStringLiteral("杭州市"), QStringLiteral("餐饮"), 1};
        return FetchDataThread(
            request,
            [this](const QString& u) {
                fetched << u;
                const QRegularExpressionMatch m = QRegularExpression("&pn=([0-9]+)&").match(u);
                return m.hasMatch() ? pages.value(m.captured(1).toInt()) : pages.value(-1);
            },
            [this](const Listing& l) {
                if (acceptBeforeStop == 0)
                    return false;
                if (acceptBeforeStop > 0)
                    --acceptBeforeStop;
                delivered << l;
                return true;
            });
    }
};

QString page(const QStringList& names) {
    QStringList hits;
    for (const QString& n : names)
        hits << QStringLiteral(R"({"name":"%1","tel":"1","addr":"a","x":"1337646813","y":"351758067"})").arg(n);
    return QStringLiteral(R"({"content":[%1],"result":{"total":99}})").arg(hits.join(','));
}

const QString kPaged = "http://map.baidu.com/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&qt=s"
                       "&da_src=pcmappg.page&wd=%E9%A4%90&pn=1&sug=0&nn=10&u_loc=&t=1700000000123&ie=utf-8";

} // namespace

TEST(BaiduMercator, BandsAreChosenByTheirThresholds) {
    struct Case {
        double my;
        int band;
    } cases[] = {
        {20000000, 0},   {12890594.86, 0}, {12890594.85, 1}, {8362377.87, 1}, {8362377.86, 2},
        {5591021, 2},    {5591020.99, 3},  {3481989.83, 3},  {3481989.82, 4}, {1678043.12, 4},
        {1678043.11, 5}, {0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&baidu::mercatorBand(c.my), &baidu::kMercatorBands[c.band]) << c.my;
}

TEST(BaiduMercator, ConvertsMetresTimes100ToRoundedDegrees) {
    // Expected texts computed independently from the band table.
    struct Case {
        QString x, y, lngLat;
    } cases[] = {
        {"1336000000", "1289059486", "120.013616@75.01325"},   // at the top threshold: band 0
        {"1336000000", "1289059485", "120.013616@75.000001"},  // just below: band 1
        {"1336000000", "836237787", "120.013616@59.999999"},   // at a threshold: band 1
        {"1336000000", "836237786", "120.013616@60"},          // just below: band 2
        {"1337646813", "351758067", "120.16155@30.277901"},    // rounded down
        {"1337646821", "351758000", "120.161551@30.277896"},   // rounded up
        {"1337646813", "-351758067", "120.16155@30.277901"},   // a negative y: no sign
        {"-1337646813", "351758067", "120.16155@30.277901"},
        {"0", "0", "0@0"},                                     // never "-0"
        {"1337646813.0", " 351758067 ", "120.16155@30.277901"},
        {"1337646813", "", ""},                                // x without y
        {"", "351758067", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FetchDataThread::mercatorToLngLat(c.x, c.y), c.lngLat) << c.x.toStdString() << " " << c.y.toStdString();
    EXPECT_THROW(FetchDataThread::mercatorToLngLat("13376468x", "351758067"), BadCoordinate);
}

TEST(BaiduPaging, RewritesPageNumberOffsetAndTimeStamp) {
    struct Case {
        QString url;
        int pass;
        QString expected;
    } cases[] = {
        {kPaged, 0,
         "http://map.baidu.com/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&qt=s"
         "&da_src=pcmappg.page&wd=%E9%A4%90&pn=0&sug=0&nn=0&u_loc=&ie=utf-8&t=1800000000000"},
        {kPaged, 7,
         "http://map.baidu.com/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&qt=s"
         "&da_src=pcmappg.page&wd=%E9%A4%90&pn=7&sug=0&nn=70&u_loc=&ie=utf-8&t=1800000000000"},
        // Every occurrence of the first match is rewritten.
        {"http://h/?a=1&pn=1&x=1&pn=1&nn=10&", 2, "http://h/?a=1&pn=2&x=1&pn=2&nn=20&"},
        // Parameters not enclosed by "&" on both sides stay; no t, no t added.
        {"http://h/?pn=1&x=1&nn=10", 3, "http://h/?pn=1&x=1&nn=10"},
        {"http://h/?x=1&t=5&pn=4&", 1, "http://h/?x=1&pn=1&&t=1800000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FetchDataThread::pagedUrl(c.url, c.pass, 1800000000).toStdString(), c.expected.toStdString());
}

TEST(BaiduPaging, ReplaysFromPageZeroUntilFourIdenticalResults) {
    PagedService s;
    s.pages = {{0, page({"a0", "a1"})}, {1, page({"b0"})}, {2, page({"c0"})}};
    FetchDataThread w = s.worker(kPaged);
    w.fetchPages();
    // Pages 0..2, then four empty pages.
    ASSERT_EQ(s.fetched.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(s.fetched[i].contains(QStringLiteral("&pn=%1&").arg(i))) << s.fetched[i].toStdString();
    QStringList names;
    for (const Listing& l : s.delivered)
        names << l.title;
    EXPECT_EQ(names, (QStringList{"a0", "a1", "b0", "c0"}));
    EXPECT_EQ(s.delivered[0].city, "杭州市");
    EXPECT_EQ(s.delivered[0].industry, "餐饮 ");
    EXPECT_EQ(s.delivered[0].x, "120.16155");
    EXPECT_EQ(s.delivered[0].y, "30.277901");
    EXPECT_TRUE(s.delivered[0].url.isEmpty());
}

TEST(BaiduPaging, EndRules) {
    {
        // Without "&pn=N&" every pass fetches the same page: four identical
        // results end it.
        PagedService s;
        s.pages = {{-1, page({"same"})}};
        FetchDataThread w = s.worker("http://h/?qt=s&nn=10&pn=1");
        w.fetchPages();
        EXPECT_EQ(s.fetched.size(), 4);
    }
    {
        // Empty from the start: the first empty page already repeats the
        // empty start value, so three end it.
        PagedService s;
        FetchDataThread w = s.worker(kPaged);
        w.fetchPages();
        EXPECT_EQ(s.fetched.size(), 3);
    }
    {
        // Never a repeat: 81 passes at most, the last one page 80.
        PagedService s;
        for (int i = 0; i < 100; ++i)
            s.pages[i] = page({QStringLiteral("p%1").arg(i)});
        FetchDataThread w = s.worker(kPaged);
        w.fetchPages();
        ASSERT_EQ(s.fetched.size(), 81);
        EXPECT_TRUE(s.fetched.last().contains("&pn=80&"));
        EXPECT_TRUE(s.fetched.last().contains("&nn=800&"));
    }
    {
        // A first-page request is fetched once, "pn=1" or not.
        PagedService s;
        s.pages = {{-1, page({"x"})}, {0, page({"x"})}};
        FetchDataThread w = s.worker("http://h/?qt=s&da_src=searchBox.button&pn=1&nn=0&t=1");
        w.fetchPages();
        EXPECT_EQ(s.fetched, QStringList{"http://h/?qt=s&da_src=searchBox.button&pn=1&nn=0&t=1"});
    }
    {
        // The run ends during a page: that record is not handed over, and no
        // further page is fetched.
        PagedService s;
        for (int i = 0; i < 10; ++i)
            s.pages[i] = page({QStringLiteral("p%1a").arg(i), QStringLiteral("p%1b").arg(i)});
        s.acceptBeforeStop = 3;
        FetchDataThread w = s.worker(kPaged);
        w.fetchPages();
        EXPECT_EQ(s.fetched.size(), 2);
        EXPECT_EQ(s.delivered.size(), 3);
    }
}

TEST(BaiduAnswer, ReadsTheAnswerAsJson) {
    PagedService s;
    FetchDataThread w = s.worker("http://h/");
    struct Case {
        const char* name;
        QString body;
        QString result;
        int records;
    } cases[] = {
        {"result first: no hits", R"({"result":{"total":0},"content":[{"name":"n"}]})", "", 0},
        {"not JSON", "<html>busy</html>", "", 0},
        {"cut short", R"({"content":[{"name":"a"},{"na)", "", 0},
        {"no content", R"({"current_city":{}})", "", 0},
        {"content not an array", R"({"content":{"name":"a"}})", "", 0},
        {"empty content", R"({"content":[]})", "", 0},
        {"nulls skipped", R"({"content":[null,{"name":"a"},null,{"name":"b"}]})", "a", 2},
        {"first name empty", R"({"content":[{"tel":"1"},{"name":"b"}]})", "b", 2},
        {"bad coordinate ends the page", R"({"content":[{"name":"a"},{"name":"b","x":"q","y":"1"},{"name":"c"}]})",
         "a", 1},
        {"body empty (fetch failed)", "", "", 0},
    };
    for (const Case& c : cases) {
        s.delivered.clear();
        s.pages[-1] = c.body;
        EXPECT_EQ(w.fetchPage("http://h/"), c.result) << c.name;
        EXPECT_EQ(s.delivered.size(), c.records) << c.name;
    }
}

TEST(BaiduAnswer, EscapedQuotesSlashesAndUnicodeComeOutWhole) {
    PagedService s;
    s.pages[-1] = QStringLiteral(R"({"content":[{"name":"\u8001\"\u738b\"\u9762\u9986","tel":"0571-1234\/0571-5678",)"
                                 R"("addr":"\u897f\u6e56\u8def1\/2\u53f7","x":"1337646813"}]})");
    FetchDataThread w = s.worker("http://h/");
    EXPECT_EQ(w.fetchPage("http://h/"), "老\"王\"面馆");
    ASSERT_EQ(s.delivered.size(), 1);
    EXPECT_EQ(s.delivered[0].title, "老\"王\"面馆");
    EXPECT_EQ(s.delivered[0].phone, "0571-1234/0571-5678");
    EXPECT_EQ(s.delivered[0].address, "西湖路1/2号");
    // x without y: handed over unconverted, latitude empty.
    EXPECT_EQ(s.delivered[0].x, "1337646813");
    EXPECT_TRUE(s.delivered[0].y.isEmpty());
}
