#include "support/HttpClient.h"
#include "tests/common/LocalHttpServer.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::HttpRequest;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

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
        LocalHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
        port = server.port();
    }
    HttpClient client;
    QByteArray body;
    EXPECT_FALSE(client.get(QStringLiteral("http://127.0.0.1:%1/").arg(port), body));
}
