// Network failures in plain Chinese: the HTTP client's texts, the browser's
// net error names and what the run report keeps.
#include "support/NetworkErrorText.h"
#include "support/HttpClient.h"
#include "tests/common/SelfSignedHttpsServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

using namespace vantorel;

TEST(NetworkErrorText, TechnicalTextsBecomeShortChinese) {
    const struct {
        QString technical;
        QString chinese;
    } cases[] = {
        // libcurl's own texts, as the HTTP client passes them on.
        {curl_easy_strerror(CURLE_COULDNT_CONNECT), "无法连接地图服务器"},
        {curl_easy_strerror(CURLE_OPERATION_TIMEDOUT), "服务器长时间没有响应"},
        {curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION), "证书无效"},
        {curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST), "找不到地图服务器（域名无法解析）"},
        {curl_easy_strerror(CURLE_GOT_NOTHING), "服务器没有答复就断开了连接"},
        {"answer larger than 8388608 bytes, not read", "答复过大"},
        {"HTTP 500", "服务器出错（HTTP 500）"},
        {"HTTP 404, retried", "服务器出错（HTTP 404）"},
        // Chromium's names, bare or inside the detail the engine keeps.
        {"net::ERR_CONNECTION_REFUSED", "无法连接地图服务器"},
        {"net::ERR_CERT_AUTHORITY_INVALID (https://127.0.0.1:4431/old)", "证书无效"},
        {"net::ERR_CERT_DATE_INVALID", "证书无效"},
        {"net::ERR_SSL_PROTOCOL_ERROR", "加密连接失败"},
        {"net::ERR_TIMED_OUT", "服务器长时间没有响应"},
        {"net::ERR_NAME_NOT_RESOLVED", "找不到地图服务器（域名无法解析）"},
        {"net::ERR_DISALLOWED_URL_SCHEME (file:///etc/hostname)", "不允许的地址，已拒绝"},
        {"net::ERR_SOMETHING_NEW", "网络请求失败"},
        {"host page /opt/v/cef_300_percent.pak not found "
         "(https://gaode-host.vantorel.invalid/cef_300_percent.pak)",
         "高德主页文件 cef_300_percent.pak 无法读取"},
        // Already Chinese, or nothing known.
        {"无法解析的应答", "无法解析的应答"},
        {"something odd", "网络请求失败"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(networkErrorText(c.technical), c.chinese) << c.technical.toStdString();

    EXPECT_EQ(curlErrorText(CURLE_FILESIZE_EXCEEDED), "答复过大");
    EXPECT_EQ(browserErrorText("ERR_EMPTY_RESPONSE"), "服务器没有答复就断开了连接");
    EXPECT_TRUE(isCertificateFailure("net::ERR_CERT_COMMON_NAME_INVALID"));
    EXPECT_FALSE(isCertificateFailure("HTTP 500"));
    EXPECT_EQ(networkFailureText("360", "net::ERR_CERT_AUTHORITY_INVALID"), "360：证书无效");
    EXPECT_EQ(networkFailureText("", "HTTP 502"), "服务器出错（HTTP 502）");
}

// The HTTP client refuses the certificate the browser refuses, and its
// failure reads 证书无效.
TEST(NetworkErrorText, TheHttpClientRefusesASelfSignedCertificate) {
    test::SelfSignedHttpsServer server;
    server.addPage("/poi", "{\"status\":0}");
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    HttpClient client = HttpClient::providerProfile();
    QString failure;
    client.setErrorSink(&failure);
    QByteArray body;
    EXPECT_FALSE(client.get(server.baseUrl() + "/poi", body));
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(networkErrorText(failure), "证书无效") << failure.toStdString();
}
