/*
 * Turns the failure texts reported by the HTTP client and the browser into short Chinese texts.
 * networkErrorText tries each known form in a fixed order: a net error name anywhere in the text
 * goes through browserErrorText's table, an HTTP status is quoted, and libcurl's own messages are
 * traced back to their code for curlErrorText. Texts used by several rows are shared constants, so
 * isCertificateFailure can recognise a certificate failure just by comparing the resulting text.
 */
#include "support/NetworkErrorText.h"

#include "support/Text.h"

#include <QRegularExpression>
#include <curl/curl.h>

namespace vantorel {

namespace {

const char* const kCannotConnect = "无法连接地图服务器";
const char* const kNoAnswerInTime = "服务器长时间没有响应";
const char* const kBadCertificate = "证书无效";
const char* const kTooLarge = "答复过大";
const char* const kGeneral = "网络请求失败";

// Reads a literal of this file as UTF-8, so the Chinese bytes in the source become the right
// characters.
QString zh(const char* text) {
    return QString::fromUtf8(text);
}

// Chromium's net errors, by the start of their name after "ERR_"; the first
// match wins, so exact names come before the prefixes that cover them.
const struct {
    const char* name;
    bool prefix;
    const char* chinese;
} kNetErrors[] = {
    {"NAME_NOT_RESOLVED", false, "找不到地图服务器（域名无法解析）"},
    {"NAME_RESOLUTION_FAILED", false, "找不到地图服务器（域名无法解析）"},
    {"CONNECTION_REFUSED", false, kCannotConnect},
    {"CONNECTION_FAILED", false, kCannotConnect},
    {"ADDRESS_UNREACHABLE", false, kCannotConnect},
    {"ADDRESS_INVALID", false, kCannotConnect},
    {"INTERNET_DISCONNECTED", false, "没有网络连接"},
    {"NETWORK_CHANGED", false, "网络连接发生了变化"},
    {"PROXY_CONNECTION_FAILED", false, "无法连接代理服务器"},
    {"TIMED_OUT", false, kNoAnswerInTime},
    {"CONNECTION_TIMED_OUT", false, kNoAnswerInTime},
    {"CONNECTION_RESET", false, "与服务器的连接中断"},
    {"CONNECTION_CLOSED", false, "与服务器的连接中断"},
    {"CONNECTION_ABORTED", false, "与服务器的连接中断"},
    {"EMPTY_RESPONSE", false, "服务器没有答复就断开了连接"},
    {"CERT_", true, kBadCertificate},
    {"BAD_SSL_CLIENT_AUTH_CERT", false, kBadCertificate},
    {"SSL_PINNED_KEY_NOT_IN_CERT_CHAIN", false, kBadCertificate},
    {"SSL_", true, "加密连接失败"},
    {"FILE_TOO_BIG", false, kTooLarge},
    {"RESPONSE_HEADERS_TOO_BIG", false, kTooLarge},
    {"TOO_MANY_REDIRECTS", false, "服务器重定向次数过多"},
    {"UNSAFE_REDIRECT", false, "服务器重定向到了不允许的地址"},
    {"BLOCKED_BY_CLIENT", false, "不允许的地址，已拒绝"},
    {"BLOCKED_BY_RESPONSE", false, "服务器的答复不允许显示"},
    {"UNKNOWN_URL_SCHEME", false, "不允许的地址，已拒绝"},
    {"DISALLOWED_URL_SCHEME", false, "不允许的地址，已拒绝"},
    {"INVALID_URL", false, "地址无效"},
    {"INVALID_RESPONSE", false, "服务器的答复无法识别"},
    {"INVALID_HTTP_RESPONSE", false, "服务器的答复无法识别"},
    {"CONTENT_DECODING_FAILED", false, "服务器的答复无法识别"},
    {"FILE_NOT_FOUND", false, "文件不存在"},
    {"ACCESS_DENIED", false, "不允许的地址，已拒绝"},
    {"ABORTED", false, "请求被中止"},
};

} // namespace

// CURLE_OK gives an empty text. Any code not listed, including an int outside the enum's values,
// falls to kGeneral.
QString curlErrorText(int curlCode) {
    switch (CURLcode(curlCode)) {
    case CURLE_OK:
        return {};
    case CURLE_COULDNT_RESOLVE_HOST:
        return zh("找不到地图服务器（域名无法解析）");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return zh(kCannotConnect);
    case CURLE_OPERATION_TIMEDOUT:
        return zh(kNoAnswerInTime);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return zh(kBadCertificate);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
        return zh("加密连接失败");
    case CURLE_FILESIZE_EXCEEDED:
        return zh(kTooLarge);
    case CURLE_GOT_NOTHING:
        return zh("服务器没有答复就断开了连接");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return zh("与服务器的连接中断");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return zh("服务器的答复无法识别");
    case CURLE_TOO_MANY_REDIRECTS:
        return zh("服务器重定向次数过多");
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return zh("地址无效");
    case CURLE_ABORTED_BY_CALLBACK:
        return zh("请求被中止");
    case CURLE_OUT_OF_MEMORY:
        return zh("内存不足");
    default:
        return zh(kGeneral);
    }
}

// For "net::ERR_CERT_AUTHORITY_INVALID" the rest is "CERT_AUTHORITY_INVALID". No exact row matches
// it, so the "CERT_" prefix row yields kBadCertificate. A name without "ERR_" is kGeneral.
QString browserErrorText(const QString& netErrorName) {
    QString name = netErrorName.trimmed();
    if (name.startsWith(QLatin1String("net::")))
        name.remove(0, 5);
    if (!name.startsWith(QLatin1String("ERR_")))
        return zh(kGeneral);
    const QString rest = name.mid(4);
    // Rows are tried in order, so "SSL_PINNED_KEY_NOT_IN_CERT_CHAIN" meets its exact certificate
    // row before the "SSL_" prefix row could call it an encryption failure.
    for (const auto& e : kNetErrors) {
        const QLatin1String key(e.name);
        if (e.prefix ? rest.startsWith(key) : rest == key)
            return zh(e.chinese);
    }
    return zh(kGeneral);
}

QString networkErrorText(const QString& technical) {
    const QString text = technical.trimmed();
    if (text.isEmpty())
        return {};
    // Checked first and matched anywhere in the text, so "load failed: net::ERR_TIMED_OUT" yields
    // kNoAnswerInTime.
    static const QRegularExpression netError(QStringLiteral("(?:net::)?ERR_[A-Z0-9_]+"));
    if (const QRegularExpressionMatch m = netError.match(text); m.hasMatch())
        return browserErrorText(m.captured(0));
    // "HTTP 502 Bad Gateway" gives 服务器出错（HTTP 502）. The word boundary keeps "HTTP 5000" from
    // matching.
    static const QRegularExpression status(QStringLiteral("^HTTP ([0-9]{3})\\b"));
    if (const QRegularExpressionMatch m = status.match(text); m.hasMatch())
        return QStringLiteral("服务器出错（HTTP %1）").arg(m.captured(1));
    if (text.startsWith(QLatin1String("answer larger than")))
        return zh(kTooLarge);
    // The browser could not serve the Gaode host page (support/HostPage).
    if (text.startsWith(QLatin1String("host page ")))
        return zh("高德主页文件 cef_300_percent.pak 无法读取");
    // libcurl's own texts: the client passes curl_easy_strerror() on.
    for (int code = 1; code < int(CURL_LAST); ++code) {
        // Each code's libcurl message is tested as a prefix of the text, lowest code first, and
        // the first hit goes through curlErrorText; "Timeout was reached" thus gives
        // kNoAnswerInTime.
        const char* known = curl_easy_strerror(CURLcode(code));
        if (known && text.startsWith(QLatin1String(known)))
            return curlErrorText(code);
    }
    if (containsChinese(text))
        return text;
    return zh(kGeneral);
}

// True for every curl code, net error row or prefix that maps to kBadCertificate, and for nothing
// else.
bool isCertificateFailure(const QString& technical) {
    return networkErrorText(technical) == zh(kBadCertificate);
}

// An empty technical text makes networkErrorText return empty, so the result is then just the
// service and the full-width colon.
QString networkFailureText(const QString& service, const QString& technical) {
    const QString text = networkErrorText(technical);
    return service.isEmpty() ? text : service + QStringLiteral("：") + text;
}

} // namespace vantorel
