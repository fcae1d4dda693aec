/*
 * Drives the Tianditu provider's step machine against a local HTTP server that plays the POI query
 * service. TianService points only the tianditu endpoint at that server, answers each request from
 * a table of pages keyed by "start", and records every parsed postStr under a mutex. The test
 * reads that list through requests() while the server's handler appends to it. fetchingInline
 * makes a provider that fetches each page inside the tick and hands the parsed answer to
 * pageArrived. The harness's rows therefore show a page's records right after the tick that asked
 * for it.
 */
#include "tests/providers/StepHarness.h"
#include "providers/dituTian.h"
#include "support/Endpoints.h"
#include "support/Escaping.h"
#include "support/HttpClient.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <mutex>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A Tianditu POI query that records each request's postStr and answers from
// a table of pages (by "start"); pages past the table are empty.
class TianService {
public:
    // Replaces only the tianditu host and keeps the other endpoints; the destructor puts back the
    // defaults, not the hosts that were set before.
    explicit TianService(QMap<int, QJsonArray> pages)
        : pages_(std::move(pages)), server_([this](const HttpRequest& r) { return answer(r); }) {
        Endpoints hosts = endpoints();
        hosts.tianditu = server_.baseUrl();
        setEndpoints(hosts);
    }
    ~TianService() { setEndpoints(Endpoints()); }

    QList<QJsonObject> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // The request is recorded before it is checked, so even a malformed one shows up in
    // requests().
    HttpResponse answer(const HttpRequest& r) {
        HttpResponse response;
        response.contentType = "application/json";
        const QJsonObject post = QJsonDocument::fromJson(r.query("postStr").toUtf8()).object();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_ << post;
        }
        if (r.path() != "/data/qpoi" || r.query("type") != "query" || post.isEmpty()) {
            response.body = R"({"returncode":"400"})";
            return response;
        }
        QJsonObject out;
        // QMap::value gives an empty array for a start not in the table, so every page past the
        // last one comes back with no pois.
        out["pois"] = pages_.value(post.value("start").toInt());
        response.body = QJsonDocument(out).toJson(QJsonDocument::Compact);
        return response;
    }

    // The server is declared last, so it is built after the table and mutex its handler uses and
    // destroyed before them.
    QMap<int, QJsonArray> pages_;
    std::mutex mutex_;
    QList<QJsonObject> requests_;
    LocalHttpServer server_;
};

QJsonObject poi(const QString& name, const QString& lonlat = "120.1 30.2") {
    return QJsonObject{{"name", name}, {"phone", "13800000000"}, {"address", "路1号"}, {"lonlat", lonlat}};
}

// The provider with its page fetched inside the tick, so that a test sees
// the page's records right after the tick that asked for it.
TOBJTian fetchingInline() {
    // The page is parsed with the request's own city and keyword, which is how each record carries
    // the task that asked for it.
    return TOBJTian([](ProviderContext& context, const TianPageRequest& request) {
        HttpClient client = HttpClient::providerProfile();
        QString text;
        httpGetWithRetry(client, encodeUrl(request.url), 2, text);
        TOBJTian::pageArrived(context, TOBJTian::parseAnswer(text, request.city, request.keyword));
    });
}

} // namespace

TEST(TianStepMachine, PagesAdvanceBy300AndATaskEndsOnTheThirdUnchangedCheck) {
    TianService service({{0, QJsonArray{poi("甲")}}, {300, QJsonArray{poi("乙")}}});
    StepHarness h;
    TOBJTian tian = fetchingInline();
    h.startRun(kTianditu, {"杭州市@@@@@@餐饮", "宁波市@@@@@@餐饮"});
    int tick = 0;
    while (h.run.currentCity == "杭州市" && tick < 20) {
        ++tick;
        tian.processDitu(h);
    }
    // Starts 0 and 300 return one record each and the three later pages are empty; the task ends
    // on tick six after five requests, each start 300 above the last.
    EXPECT_EQ(tick, 6);
    const QList<QJsonObject> requests = service.requests();
    ASSERT_EQ(requests.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(requests[i].value("start").toInt(), i * 300);
    // keyWord is the city, two spaces, the keyword and a trailing space.
    EXPECT_EQ(requests[0].value("keyWord").toString(), "杭州市  餐饮 ");
    EXPECT_EQ(requests[0].value("count").toInt(), 300);
    EXPECT_EQ(requests[0].value("mapBound").toString(), "110.87265,21.82071,114.38828,22.27131");
    // Two accepted records: one from the page at start 0 and one from the page at 300.
    EXPECT_EQ(h.accepted, 2);
    // The next task starts again at page 0 on the following tick.
    tian.processDitu(h);
    EXPECT_EQ(service.requests().last().value("start").toInt(), 0);
    EXPECT_EQ(service.requests().last().value("keyWord").toString(), "宁波市  餐饮 ");
}

TEST(TianStepMachine, RecordsCarryTheTaskAndTheLonlatSplit) {
    // Separators tried: one space, two spaces and a comma; then a null entry and an entry with
    // only a name.
    TianService service({{0, QJsonArray{poi("一", "120.1 30.2"), poi("二", "120.1  30.2"), poi("三", "120.1,30.2"),
                                        QJsonValue(), QJsonObject{{"name", "四"}}}}});
    StepHarness h;
    TOBJTian tian = fetchingInline();
    h.startRun(kTianditu, {"杭州市@@@@@@餐饮"});
    tian.processDitu(h);
    // The null entry yields no row, so four rows remain from five entries.
    ASSERT_EQ(h.rows.size(), 4);
    EXPECT_EQ(h.rows[0].x, "120.1");
    EXPECT_EQ(h.rows[0].y, "30.2");
    EXPECT_EQ(h.rows[1].x, "120.1");
    // A comma-separated lonlat is not split, which leaves both coordinates empty.
    EXPECT_TRUE(h.rows[2].x.isEmpty());
    EXPECT_TRUE(h.rows[2].y.isEmpty());
    EXPECT_EQ(h.rows[3].title, "四");
    EXPECT_TRUE(h.rows[3].phone.isEmpty());
    EXPECT_EQ(h.rows[0].zone, "杭州市");
    EXPECT_EQ(h.rows[0].industry, "餐饮 ");
    EXPECT_TRUE(h.rows[0].url.isEmpty());
}

TEST(TianStepMachine, QuotesAndBackslashesStayInsideTheJsonString) {
    TianService service({});
    StepHarness h;
    TOBJTian tian = fetchingInline();
    // A quote, a backslash and a closing script tag: the service parses postStr as JSON, so the
    // keyWord round-trips only if each of them is escaped.
    const QString city = "A\"市\\</script>";
    h.startRun(kTianditu, {city + "@@@@@@k\"w"});
    tian.processDitu(h);
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].value("keyWord").toString(), city + "  k\"w ");
}

TEST(TianStepMachine, DeadServiceStillAdvancesAndEndsTheTask) {
    StepHarness h;
    TOBJTian tian = fetchingInline();
    Endpoints hosts;
    hosts.tianditu = "http://127.0.0.1:1";  // nothing listens there
    setEndpoints(hosts);
    h.startRun(kTianditu, {"A@@@@@@x"});
    int ticks = 0;
    // Bounded at ten ticks, so a provider that never stops cannot hang the test.
    while (!h.hooks.stopped && ticks < 10) {
        ++ticks;
        tian.processDitu(h);
    }
    setEndpoints(Endpoints());
    // Although every fetch fails, the only task ends and the run stops on the third tick, at step
    // 999.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(h.run.currentStep, 999);
}
