/*
 * Tests HttpClient and httpGetWithRetry against a loopback LocalHttpServer whose lambda chooses
 * each answer: status, body, headers, delay or trickle. httpGetWithRetry tries up to the given
 * number of times and leaves out empty when every attempt fails. After a success it has set
 * Referer to the URL, and it can pass a failure reason through an optional error string. The tests
 * also cover the profile headers, unfollowed redirects, read and overall time limits, refused
 * connections and body caps.
 */
#include "support/HttpClient.h"
#include "tests/common/LocalHttpServer.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::HttpRequest;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

// The first answer is a 500 and the second succeeds. out is replaced by the second body, and
// Referer is set to the requested URL.
TEST(HttpGetWithRetry, SecondAttemptAnswersAfterAFailureAndSetsTheReferer) {
    std::atomic<int> calls{0};
    LocalHttpServer server([&](const HttpRequest&) {
        HttpResponse r;
        if (calls++ == 0) {
            r.status = 500;
            r.body = "boom";
        } else {
            r.body = QStringLiteral("第二次 answer").toUtf8();
        }
        return r;
    });
    HttpClient client = HttpClient::providerProfile();
    QString out = "stale";
    const QString url = server.baseUrl() + "/poi?x=1";
    httpGetWithRetry(client, url, 2, out);
    EXPECT_EQ(out, QStringLiteral("第二次 answer"));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(client.header("Referer"), url);
}

TEST(HttpGetWithRetry, AlwaysFailingServiceGivesEmptyTextAfterExactlyTwoRequests) {
    LocalHttpServer server([](const HttpRequest&) { return HttpResponse{503, "text/plain", "no", 0, {}}; });
    HttpClient client = HttpClient::providerProfile();
    QString out = "stale";
    httpGetWithRetry(client, server.baseUrl() + "/", 2, out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(server.requestCount(), 2);
    // After two failed attempts out is cleared and no Referer has been set.
    EXPECT_TRUE(client.header("Referer").isEmpty());
}

TEST(HttpClient, SendsTheProfileHeadersAndDoesNotFollowRedirects) {
    QByteArray seenUa, seenLang;
    std::atomic<int> calls{0};
    LocalHttpServer server([&](const HttpRequest& req) {
        ++calls;
        seenUa = req.header("User-Agent");
        seenLang = req.header("Accept-Language");
        HttpResponse r;
        r.status = 302;
        r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        return r;
    });
    HttpClient client = HttpClient::providerProfile();
    QByteArray body;
    long status = 0;
    // The 302 is returned as the status and its Location is not followed, so the server sees one
    // request.
    client.get(server.baseUrl() + "/start", body, &status);
    EXPECT_EQ(status, 302);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(seenUa.startsWith("Mozilla/4.0 (compatible; MSIE 6.0"));
    EXPECT_EQ(seenLang, "zh-cn");
}

TEST(HttpClient, ReadTimeOutEndsAHangingRequest) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.body = "late";
        // The answer is delayed 5 s while the read time-out is 1 s, so get fails with an empty
        // body.
        r.delayMs = 5000;
        return r;
    });
    HttpClient client;
    client.setReadTimeoutMs(1000);
    QByteArray body;
    EXPECT_FALSE(client.get(server.baseUrl() + "/slow", body));
    EXPECT_TRUE(body.isEmpty());
}

TEST(HttpClient, ConnectionRefusedIsAFailure) {
    int port;
    {
        // The server is destroyed at the end of this block, so nothing listens on its port and the
        // connection is refused.
        LocalHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
        port = server.port();
    }
    HttpClient client;
    QByteArray body;
    EXPECT_FALSE(client.get(QStringLiteral("http://127.0.0.1:%1/").arg(port), body));
}

// A hostile or broken service cannot make a client hold an answer of any
// size: one announced as too large, and one that only inflates past the limit
// once decompressed, both fail with the reason; one at the limit is read.
TEST(HttpClient, AnswerBodiesAreCappedWithAReason) {
    const QByteArray plain(4000, 'x');
    // qCompress puts a 4-byte length before the zlib stream. Dropping it leaves what HTTP calls
    // deflate: under 3000 bytes that inflate to 200000.
    const QByteArray inflating = qCompress(QByteArray(200000, '0')).mid(4);  // zlib stream: "deflate"
    LocalHttpServer server([&](const HttpRequest& req) {
        HttpResponse r;
        if (req.path() == "/deflate") {
            r.body = inflating;
            r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        } else {
            // The body is the first n bytes of plain, so n = 3000 is exactly at the cap and n =
            // 3001 is one byte over.
            r.body = plain.left(req.query("n").toInt());
        }
        return r;
    });
    HttpClient client = HttpClient::providerProfile();
    client.setMaxBodyBytes(3000);
    struct Case {
        QString path;
        bool ok;
    };
    for (const Case& c : {Case{"/?n=3000", true}, Case{"/?n=3001", false}, Case{"/deflate", false}}) {
        QString out, error;
        // With one attempt each, 3000 bytes are read, while 3001 bytes and the inflating body both
        // fail with the same reason.
        EXPECT_EQ(httpGetWithRetry(client, server.baseUrl() + c.path, 1, out, &error), c.ok) << c.path.toStdString();
        EXPECT_EQ(out.size(), c.ok ? 3000 : 0) << c.path.toStdString();
        EXPECT_EQ(error, c.ok ? QString() : QString("answer larger than 3000 bytes, not read")) << c.path.toStdString();
    }
    EXPECT_LT(inflating.size(), 3000);  // the bomb itself is small
}

// An answer trickling in a byte at a time never trips the read time-out;
// the overall limit ends it as a failure that says so.
TEST(HttpClient, OverallLimitEndsATricklingAnswer) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.body = QByteArray(200, 'x');
        // One byte every 50 ms stays well inside the 1000 ms read time-out, so only the 1500 ms
        // overall limit ends the request.
        r.trickleMs = 50;  // 10 s for the whole body
        return r;
    });
    HttpClient client = HttpClient::providerProfile();
    client.setReadTimeoutMs(1000);
    client.setOverallTimeoutMs(1500);
    QString out, error;
    EXPECT_FALSE(httpGetWithRetry(client, server.baseUrl() + "/trickle", 1, out, &error));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(error, QString("no complete answer within 1500 ms"));
}
