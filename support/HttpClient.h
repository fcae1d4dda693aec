// HTTP GET over libcurl with the request profile the map providers share:
// a read time-out of 10 s and an overall time limit of 30 s per request (a
// service trickling its answer byte by byte cannot hold a task), redirects
// not followed, fixed request headers,
// TLS 1.2 or later with certificate verification.
//
// A client is used by one thread at a time; create one per request or worker.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

namespace vantorel {

class HttpClient {
public:
    HttpClient();

    // The providers' shared profile: Accept, Accept-Language "zh-cn",
    // Content-Type and User-Agent as the map services expect them.
    static HttpClient providerProfile();

    void setHeader(const QString& name, const QString& value);
    QString header(const QString& name) const;
    void setReadTimeoutMs(long ms) { readTimeoutMs_ = ms; }
    // The whole request, connection to last byte, ends after this long; the
    // get then fails with "no complete answer within N ms".
    static constexpr long kDefaultOverallTimeoutMs = 30000;
    void setOverallTimeoutMs(long ms) { overallTimeoutMs_ = ms; }
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    // When set and raised, a transfer in progress is abandoned at once.
    void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    // When set, a failed get() writes why into it ("HTTP 500", curl's text
    // for a time-out or a refused connection).
    void setErrorSink(QString* sink) { lastError_ = sink; }
    // The largest answer body read, after decompression. A larger one is
    // abandoned as soon as it passes the limit (or at once when its
    // Content-Length announces it) and the get fails with "answer larger
    // than N bytes". No map service page comes near the default.
    static constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;
    void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }
    qint64 maxBodyBytes() const { return maxBodyBytes_; }

    // One GET. True when a response arrived with a status below 400; the body
    // is then in `body`. Connection errors, time-outs, TLS failures and error
    // statuses give false. `status` receives the HTTP status (0 when none).
    bool get(const QString& url, QByteArray& body, long* status = nullptr) const;

private:
    QList<QPair<QString, QString>> headers_;
    long readTimeoutMs_ = 10000;
    long overallTimeoutMs_ = kDefaultOverallTimeoutMs;
    bool followRedirects_ = false;
    const std::atomic<bool>* cancel_ = nullptr;
    QString* lastError_ = nullptr;
    qint64 maxBodyBytes_ = kDefaultMaxBodyBytes;
};

// Tries the GET up to `attempts` times with no pause between tries. On the
// first success the client's Referer becomes this URL and output is the body
// decoded as UTF-8; when every attempt fails, output is empty. Never throws.
void httpGetWithRetry(HttpClient& client, const QString& url, int attempts, QString& output);
// The same; false when every attempt failed, with the last failure's reason
// in *error.
bool httpGetWithRetry(HttpClient& client, const QString& url, int attempts, QString& output, QString* error);

} // namespace vantorel
