// Finds the failed loads of one page in its DevTools network events: a
// request that ended in a net error, a response with an error status, or a
// navigation the browser refused at once. Each failure is reported once,
// with the request's URL and whether it was the main frame's document.
// Requests the page or the program abandoned (a navigation replacing another
// one, a page torn down) are not failures.
//
// Plain bookkeeping over protocol values, no Qt events; ChromiumBrowser owns
// one per page. Main thread only.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace vantorel {

struct LoadFailure {
    QString url;
    QString reason; // "net::ERR_...", "HTTP 500", or the program's own reason
    bool isMainFrame = false;
};

class LoadFailureTracker {
public:
    // The page's main frame (its target id).
    void setMainFrameId(const QString& frameId) { mainFrameId_ = frameId; }

    // Feeds one network event (requestWillBeSent, responseReceived,
    // loadingFinished, loadingFailed); returns the failure it reports.
    std::optional<LoadFailure> onNetworkEvent(const QString& method, const QJsonObject& params);

    // The answer to a navigation the program asked for: errorText is set
    // when the browser refused or failed it before or instead of loading.
    std::optional<LoadFailure> onNavigateAnswer(const QString& url, const QString& loaderId,
                                                const QString& errorText);

    // The program answered this request itself with a failure (the host
    // page could not be read, a file address refused): its net error is
    // reported with this reason instead.
    void setReason(const QString& requestId, const QString& reason);

    // Requests being followed (for tests of the bookkeeping's bound).
    int pendingCount() const { return int(requests_.size()); }

    // At most this many requests are followed; past it the oldest are
    // forgotten (a failure of one is then reported without its URL).
    static constexpr int kMaxPending = 4096;

private:
    struct Request {
        QString url;
        bool mainFrame = false;
    };
    std::optional<LoadFailure> report(const QString& requestId, const LoadFailure& failure);

    QString mainFrameId_;
    QHash<QString, Request> requests_;
    QHash<QString, QString> reasons_;
    QList<QString> reported_; // request ids already reported, newest last
};

} // namespace vantorel
