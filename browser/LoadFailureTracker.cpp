#include "browser/LoadFailureTracker.h"

#include "browser/DevToolsProtocol.h"

namespace vantorel {

namespace {
constexpr int kRememberedReports = 64;
const QString kAborted = QStringLiteral("net::ERR_ABORTED");

QString str(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// The browser's own request for a tab icon is none of the page's.
bool browserOwnRequest(const QJsonObject& params, const QString& url) {
    return str(params, "type") == QLatin1String("Other") && url.endsWith(QLatin1String("/favicon.ico"));
}

// Chromium's words for a failed request: its net error, with the reason it
// was blocked (by policy, CORS, local network access) when it gives one.
QString failureReason(const QJsonObject& params) {
    const QString reason = str(params, "errorText");
    QString why = str(params, "blockedReason");
    if (why.isEmpty())
        why = str(params.value(QLatin1String("corsErrorStatus")).toObject(), "corsError");
    if (reason.isEmpty())
        return why.isEmpty() ? QStringLiteral("net::ERR_FAILED") : QStringLiteral("blocked: ") + why;
    return why.isEmpty() ? reason : reason + QStringLiteral(" (") + why + QLatin1Char(')');
}
} // namespace

std::optional<LoadFailure> LoadFailureTracker::report(const QString& requestId, const LoadFailure& failure) {
    if (reported_.contains(requestId))
        return std::nullopt;
    reported_.append(requestId);
    if (reported_.size() > kRememberedReports)
        reported_.removeFirst();
    return failure;
}

std::optional<LoadFailure> LoadFailureTracker::onNetworkEvent(const QString& method,
                                                              const QJsonObject& params) {
    const QString id = str(params, "requestId");
    if (method == QLatin1String(cdp::EvRequestWillBeSent)) {
        // A redirect comes again under the same id, with the new URL.
        if (requests_.size() >= kMaxPending && !requests_.contains(id))
            requests_.clear();
        const bool document = str(params, "type") == QLatin1String("Document");
        requests_.insert(id, {str(params.value(QLatin1String("request")).toObject(), "url"),
                              document && str(params, "frameId") == mainFrameId_});
        return std::nullopt;
    }
    if (method == QLatin1String(cdp::EvResponseReceived)) {
        const QJsonObject response = params.value(QLatin1String("response")).toObject();
        const int status = response.value(QLatin1String("status")).toInt();
        if (status < 400)
            return std::nullopt;
        const bool mainFrame =
            str(params, "type") == QLatin1String("Document") && str(params, "frameId") == mainFrameId_;
        if (browserOwnRequest(params, str(response, "url")))
            return std::nullopt;
        return report(id, {str(response, "url"), QStringLiteral("HTTP %1").arg(status), mainFrame});
    }
    if (method == QLatin1String(cdp::EvLoadingFinished)) {
        requests_.remove(id);
        reasons_.remove(id);
        return std::nullopt;
    }
    if (method == QLatin1String(cdp::EvLoadingFailed)) {
        const Request request = requests_.take(id);
        const QString ownReason = reasons_.take(id);
        const QString errorText = str(params, "errorText");
        if (ownReason.isEmpty() &&
            (params.value(QLatin1String("canceled")).toBool() || errorText == kAborted))
            return std::nullopt;
        if (browserOwnRequest(params, request.url))
            return std::nullopt;
        return report(id,
                      {request.url, ownReason.isEmpty() ? failureReason(params) : ownReason, request.mainFrame});
    }
    return std::nullopt;
}

std::optional<LoadFailure> LoadFailureTracker::onNavigateAnswer(const QString& url, const QString& loaderId,
                                                                const QString& errorText) {
    if (errorText.isEmpty() || errorText == kAborted)
        return std::nullopt;
    // Refused before any request was made: nothing else reports it.
    if (loaderId.isEmpty())
        return LoadFailure{url, errorText, true};
    // A navigation's document request carries the loader's id, so the
    // network event about the same failure is not reported again.
    const QString ownReason = reasons_.value(loaderId);
    return report(loaderId, {url, ownReason.isEmpty() ? errorText : ownReason, true});
}

void LoadFailureTracker::setReason(const QString& requestId, const QString& reason) {
    if (requestId.isEmpty())
        return;
    if (reasons_.size() >= kMaxPending)
        reasons_.clear();
    reasons_.insert(requestId, reason);
}

} // namespace vantorel
