/*
 * Performs single HTTP GETs through libcurl's easy interface, each with its own handle, header
 * list and body sink, and adds a retry helper on top. Global curl initialisation happens once per
 * process, from the first client constructed. A get applies the client's headers, time-outs,
 * redirect choice, TLS settings, size limit and optional cancel flag, then maps the outcome to
 * true or false and, when an error sink is set, to a reason text.
 */
#include "support/HttpClient.h"

#include <QElapsedTimer>
#include <curl/curl.h>
#include <mutex>

namespace vantorel {

namespace {

void ensureCurlInitialised() {
    static std::once_flag once;
    // std::call_once runs the global init once even when clients are constructed on several
    // threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body goes, and how much of it may come.
struct BodySink {
    QByteArray* body;
    qint64 max;
    bool tooLarge = false;
};

// Write callback: curl calls it once per received chunk of decoded body, size*count bytes long.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BodySink*>(target);
    const qint64 bytes = qint64(size * count);
    // Example: with an 8 MiB limit and 10 bytes short of it already held, a 20-byte chunk is
    // refused and tooLarge is set, which get() reports as a size failure instead of curl's write
    // error.
    if (sink->body->size() + bytes > sink->max) {
        // Returning less than was given makes curl abandon the transfer.
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, qsizetype(bytes));
    return size * count;
}

// Progress callback, installed only when a cancel flag is set; a non-zero return makes curl abort
// the transfer.
int progress(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

HttpClient::HttpClient() { ensureCurlInitialised(); }

HttpClient HttpClient::providerProfile() {
    HttpClient client;
    client.setHeader(QStringLiteral("Accept"),
                     QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                                    "application/x-shockwave-flash, */*"));
    client.setHeader(QStringLiteral("Accept-Language"), QStringLiteral("zh-cn"));
    client.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    client.setHeader(QStringLiteral("User-Agent"),
                     QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; "
                                    ".NET CLR 1.1.4322)"));
    return client;
}

void HttpClient::setHeader(const QString& name, const QString& value) {
    for (auto& h : headers_) {
        // Names compare without case, so setting "referer" replaces an existing "Referer" in place
        // and keeps the header order.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers_.append({name, value});
}

QString HttpClient::header(const QString& name) const {
    for (const auto& h : headers_)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool HttpClient::get(const QString& url, QByteArray& body, long* status) const {
    body.clear();
    if (status)
        *status = 0;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    curl_slist* list = nullptr;
    for (const auto& h : headers_) {
        const QByteArray line = (h.first + QStringLiteral(": ") + h.second).toUtf8();
        list = curl_slist_append(list, line.constData());
    }
    const QByteArray target = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty encoding asks for every compression curl supports and has curl decode the body
    // before appendBody sees it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // A read time-out: give up when nothing arrives for the whole period,
    // whether while connecting or in the middle of the body.
    const long seconds = std::max(1L, (readTimeoutMs_ + 999) / 1000);
    // Example: 10000 ms gives a 10 s low-speed window; 1500 ms rounds up to 2 s, and 0 still gives
    // 1 s.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, readTimeoutMs_);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    // The read time-out never fires on an answer that trickles in a byte at
    // a time; this limit does.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, overallTimeoutMs_);
    QElapsedTimer clock;
    clock.start();
    // TLS 1.2 is the lowest version accepted; later ones may be negotiated.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    BodySink sink{&body, maxBodyBytes_};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // An announced length over the limit is refused before any byte is read;
    // the sink catches the rest (no length, or a compressed body that
    // inflates past it).
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBodyBytes_));
    if (cancel_) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    long httpStatus = 0;
    // Read before cleanup; it stays 0 when no status line arrived, as on a refused connection.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    if (status)
        *status = httpStatus;
    // A 3xx answer counts as success since redirects are not followed; its body is returned as it
    // is.
    if (rc != CURLE_OK || httpStatus >= 400 || httpStatus == 0) {
        if (lastError_) {
            if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
                *lastError_ = QStringLiteral("answer larger than %1 bytes, not read").arg(maxBodyBytes_);
            // (curl may end the transfer a few milliseconds before the limit)
            else if (rc == CURLE_OPERATION_TIMEDOUT && clock.elapsed() + 100 >= overallTimeoutMs_)
                *lastError_ = QStringLiteral("no complete answer within %1 ms").arg(overallTimeoutMs_);
            else if (rc != CURLE_OK)
                *lastError_ = QString::fromUtf8(curl_easy_strerror(rc));
            else
                *lastError_ = QStringLiteral("HTTP %1").arg(httpStatus);
        }
        // Partial bytes from an abandoned or error answer are dropped, so body is empty whenever
        // false is returned.
        body.clear();
        return false;
    }
    return true;
}

void httpGetWithRetry(HttpClient& client, const QString& url, int attempts, QString& output) {
    httpGetWithRetry(client, url, attempts, output, nullptr);
}

bool httpGetWithRetry(HttpClient& client, const QString& url, int attempts, QString& output, QString* error) {
    QString last;
    client.setErrorSink(&last);
    // Zero or negative attempts still make one try.
    for (int left = std::max(1, attempts); left > 0; --left) {
        QByteArray body;
        if (client.get(url, body)) {
            // The sink points at a local, so it is cleared on every way out, which also drops any
            // sink the caller had set.
            client.setErrorSink(nullptr);
            // Later requests through this client carry this URL as Referer.
            client.setHeader(QStringLiteral("Referer"), url);
            output = QString::fromUtf8(body);
            return true;
        }
    }
    client.setErrorSink(nullptr);
    output.clear();
    if (error)
        *error = last;
    return false;
}

} // namespace vantorel
