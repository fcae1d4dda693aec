// Network failures as the user reads them. The HTTP client reports libcurl's
// own texts ("Couldn't connect to server", "Timeout was reached"), an error
// status ("HTTP 500") or the answer limit; the browser reports Chromium's net
// error names ("net::ERR_CERT_AUTHORITY_INVALID"). This is the one place that
// turns any of them into a short plain-Chinese text (无法连接地图服务器,
// 服务器长时间没有响应, 证书无效, 答复过大, ...). The technical text is
// kept beside it: the run report's detail column and standard error show it.
//
// Pure functions; any thread.
#pragma once

#include <QString>

namespace vantorel {

// The Chinese text for a libcurl result code (a CURLcode).
QString curlErrorText(int curlCode);

// The Chinese text for a Chromium net error name such as
// "net::ERR_CONNECTION_REFUSED" (the "net::" prefix may be missing).
QString browserErrorText(const QString& netErrorName);

// The Chinese text for a technical failure text as the HTTP client and the
// browser report it and as the run report keeps it: a net error name
// anywhere in the text, libcurl's text for one of its codes, "HTTP <status>",
// "answer larger than N bytes", or the browser's "host page ... " when the
// Gaode host page could not be read. A text that is already Chinese is kept;
// anything else is "网络请求失败".
QString networkErrorText(const QString& technical);

// Whether the failure is a certificate the program refused (证书无效).
bool isCertificateFailure(const QString& technical);

// One line for a service's failure: "<service>：<Chinese text>", the
// service left out when empty ("高德：证书无效").
QString networkFailureText(const QString& service, const QString& technical);

} // namespace vantorel
