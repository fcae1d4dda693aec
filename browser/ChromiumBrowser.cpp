#include "browser/ChromiumBrowser.h"

#include "browser/DevToolsConnection.h"
#include "browser/DevToolsProtocol.h"
#include "browser/DevToolsSession.h"
#include "support/HostPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <utility>

namespace vantorel {

namespace {

QString str(const char* name) {
    return QString::fromLatin1(name);
}

// The name of the host function that carries page-bridge calls. Pages never
// use it directly; they call app.<name>(...).
const QString kBindingName = QStringLiteral("__vantorelBridge");

// Defines `app` in every document of the page, in every frame, before the
// page's own scripts run. Each function hands its name and its arguments,
// converted to text in parameter order, to the binding and returns "success"
// at once.
QString bridgeScript() {
    return QStringLiteral(
               "(function(){var b='%1';function f(n){return function(){var a=[];"
               "for(var i=0;i<arguments.length;i++){a.push(String(arguments[i]));}"
               "window[b](JSON.stringify({n:n,a:a}));return 'success';};}"
               "window.app={updateStep:f('updateStep'),setListId:f('setListId'),setDataRow:f('setDataRow'),"
               "checkPageEnd:f('checkPageEnd'),setSearchArea:f('setSearchArea'),reportMissing:f('reportMissing'),"
               "reportNoResults:f('reportNoResults'),countRequest:f('countRequest'),"
               "reportRefused:f('reportRefused')};})();")
        .arg(kBindingName);
}

// Addresses the program itself may load into a page: the web, and the empty
// page. Everything else (file:, data:, chrome: ...) is refused.
bool loadableUrl(const QString& url) {
    if (url == QLatin1String("about:blank"))
        return true;
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

QJsonObject pattern(const QString& urlPattern) {
    return {{QStringLiteral("urlPattern"), urlPattern},
            {QStringLiteral("requestStage"), QStringLiteral("Request")}};
}

} // namespace

ChromiumBrowser::ChromiumBrowser(DevToolsConnection& connection, Config config, QObject* parent)
    : Browser(parent), connection_(connection), config_(std::move(config)) {
    // A page that is closed or a browser that has gone takes no more pages.
    connect(&connection_, &DevToolsConnection::closed, this, [this] {
        ready_ = false;
        activity_.reset();
    });
    connect(&connection_, &DevToolsConnection::browserEvent, this,
            [this](const QString&, const QString& method, const QJsonObject& params) {
                if (method == QLatin1String(cdp::EvDetachedFromTarget) && session_ &&
                    params.value(QStringLiteral("sessionId")).toString() == session_->id())
                    ready_ = false;
                else if (method == QLatin1String(cdp::EvTargetCreated))
                    closeIfOpenedByPage(params.value(QStringLiteral("targetInfo")).toObject());
            });
}

void ChromiumBrowser::closeIfOpenedByPage(const QJsonObject& targetInfo) {
    // A window the page opened (window.open, a link with a target): pages
    // get no second window; it is closed as soon as it exists.
    if (targetId_.isEmpty() || targetInfo.value(QStringLiteral("openerId")).toString() != targetId_)
        return;
    connection_.send(str(cdp::TargetCloseTarget),
                     {{QStringLiteral("targetId"), targetInfo.value(QStringLiteral("targetId")).toString()}});
}

ChromiumBrowser::~ChromiumBrowser() = default;

void ChromiumBrowser::create(std::function<void(const QString&)> done) {
    // Browser-wide settings first: no page may save a file (a download goes
    // nowhere), and new targets are announced, so that windows a page opens
    // can be closed. Both must hold before any page loads.
    connection_.send(
        str(cdp::BrowserSetDownloadBehavior), {{QStringLiteral("behavior"), QStringLiteral("deny")}}, {},
        [this, done](const QJsonObject&, const QString& error) {
            if (!error.isEmpty()) {
                done(config_.name + QStringLiteral(" browser: ") + error);
                return;
            }
            connection_.send(str(cdp::TargetSetDiscoverTargets), {{QStringLiteral("discover"), true}}, {},
                             [this, done](const QJsonObject&, const QString& error) {
                                 if (!error.isEmpty())
                                     done(config_.name + QStringLiteral(" browser: ") + error);
                                 else
                                     createTarget(done);
                             });
        });
}

void ChromiumBrowser::grantHostPageNetworkAccess() {
    // The host page loads the map API from wherever its address says, a
    // service on this machine or the local network included, as it did when
    // it was a local file. Chromium asks the user before a page reaches
    // local addresses; nobody can answer in a headless browser, so the host
    // page's origin, and only it, is granted that. The permission's name
    // has changed between Chromium versions: each is tried, an unknown one
    // is refused harmlessly (and an older Chromium does not ask at all).
    for (const char* permission : {"localNetworkAccess", "localNetwork", "loopbackNetwork"})
        connection_.send(str(cdp::BrowserGrantPermissions),
                         {{QStringLiteral("origin"), hostPageOrigin()},
                          {QStringLiteral("permissions"), QJsonArray{QLatin1String(permission)}}},
                         {}, [](const QJsonObject&, const QString&) {});
}

void ChromiumBrowser::createTarget(std::function<void(const QString&)> done) {
    grantHostPageNetworkAccess();
    const QJsonObject params{{QStringLiteral("url"), QStringLiteral("about:blank")},
                             {QStringLiteral("newWindow"), true},
                             {QStringLiteral("width"), config_.width},
                             {QStringLiteral("height"), config_.height}};
    connection_.send(str(cdp::TargetCreateTarget), params, {},
                     [this, done](const QJsonObject& result, const QString& error) {
                         if (!error.isEmpty()) {
                             done(config_.name + QStringLiteral(" browser: ") + error);
                             return;
                         }
                         attach(result.value(QStringLiteral("targetId")).toString(), done);
                     });
}

void ChromiumBrowser::attach(const QString& targetId, std::function<void(const QString&)> done) {
    targetId_ = targetId;
    failures_.setMainFrameId(targetId);
    const QJsonObject params{{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}};
    connection_.send(str(cdp::TargetAttachToTarget), params, {},
                     [this, done](const QJsonObject& result, const QString& error) {
                         if (!error.isEmpty()) {
                             done(config_.name + QStringLiteral(" browser: ") + error);
                             return;
                         }
                         session_ = std::make_unique<DevToolsSession>(
                             connection_, result.value(QStringLiteral("sessionId")).toString());
                         connect(session_.get(), &DevToolsSession::eventReceived, this,
                                 &ChromiumBrowser::onEvent);
                         setUp(done);
                     });
}

void ChromiumBrowser::setUp(std::function<void(const QString&)> done) {
    struct Step {
        const char* method;
        QJsonObject params;
    };
    QList<Step> steps{
        {cdp::PageEnable, {}},
        {cdp::RuntimeEnable, {}},
        {cdp::RuntimeAddBinding, {{QStringLiteral("name"), kBindingName}}},
        {cdp::PageAddScriptOnNewDocument, {{QStringLiteral("source"), bridgeScript()}}},
        // Certificates are verified as the HTTP client verifies them: no
        // override of certificate errors. Requests of two kinds pause for
        // the program: the host page's address, answered from memory, and
        // every file address, refused.
        {cdp::FetchEnable,
         {{QStringLiteral("patterns"),
           QJsonArray{pattern(hostPageOrigin() + QStringLiteral("/*")), pattern(QStringLiteral("file:*"))}}}},
        // Failed loads are found in the network events, and requests in
        // flight tell a page waiting for its service from a dead one (both
        // browsers); only the response URLs are wanted, so Chromium keeps no
        // bodies for us over a long run.
        {cdp::NetworkEnable,
         {{QStringLiteral("maxTotalBufferSize"), 1 << 20},
          {QStringLiteral("maxResourceBufferSize"), 1 << 19}}},
        {cdp::EmulationSetDeviceMetrics,
         {{QStringLiteral("width"), config_.width},
          {QStringLiteral("height"), config_.height},
          {QStringLiteral("deviceScaleFactor"), 1},
          {QStringLiteral("mobile"), false}}},
        // The document already showing has missed the new-document script.
        {cdp::RuntimeEvaluate, {{QStringLiteral("expression"), bridgeScript()}}},
        // The "load" of each document tells when a navigation has ended.
        {cdp::PageSetLifecycleEvents, {{QStringLiteral("enabled"), true}}},
    };

    // Commands are answered in order; the browser is ready when the last
    // one is, and fails on the first error.
    auto state = std::make_shared<std::pair<int, bool>>(int(steps.size()), false);
    for (const Step& step : steps) {
        session_->send(str(step.method), step.params,
                       [this, state, done](const QJsonObject&, const QString& error) {
                           if (state->second)
                               return;
                           if (!error.isEmpty()) {
                               state->second = true;
                               done(config_.name + QStringLiteral(" browser: ") + error);
                               return;
                           }
                           if (--state->first == 0) {
                               ready_ = true;
                               const auto actions = std::exchange(deferred_, {});
                               for (const auto& action : actions)
                                   action();
                               done(QString());
                           }
                       });
    }
}

void ChromiumBrowser::whenReady(std::function<void()> action) {
    if (ready_)
        action();
    else
        deferred_.append(std::move(action));
}

void ChromiumBrowser::loadPage(const QString& url) {
    if (!loadableUrl(url)) {
        // Told through the event loop, as every other failure.
        QTimer::singleShot(0, this, [this, url] {
            emit loadFailed(url, QStringLiteral("net::ERR_DISALLOWED_URL_SCHEME"), true);
        });
        return;
    }
    // The host page is served only for the program's own latest
    // navigation: a service's page that sends itself (or a frame) to the
    // host page's address, with an API address of its choosing, is refused.
    hostPageAsked_ = isHostPageUrl(url);
    activity_.navigationRequested();
    whenReady([this, url] {
        // Navigation errors (bad host, refused connection, a certificate
        // that does not verify) come back in the answer and as network
        // events; the tracker reports each once. The answer names the
        // document that will load (none for an error or a same-document
        // navigation), whose "load" ends the page's wait.
        session_->send(str(cdp::PageNavigate), {{QStringLiteral("url"), url}},
                       [this, url](const QJsonObject& result, const QString& error) {
                           const bool loads = error.isEmpty() &&
                                              result.value(QStringLiteral("errorText")).toString().isEmpty();
                           activity_.navigationAnswered(
                               loads ? result.value(QStringLiteral("loaderId")).toString() : QString());
                           if (!error.isEmpty())
                               return;
                           if (const auto failure = failures_.onNavigateAnswer(
                                   url, result.value(QStringLiteral("loaderId")).toString(),
                                   result.value(QStringLiteral("errorText")).toString()))
                               emit loadFailed(failure->url, failure->reason, failure->isMainFrame);
                       });
    });
}

void ChromiumBrowser::blankPage() {
    loadPage(QStringLiteral("about:blank"));
}

void ChromiumBrowser::evaluate(const QString& script, const QJsonObject& target) {
    QJsonObject params = target;
    params.insert(QStringLiteral("expression"), script);
    params.insert(QStringLiteral("silent"), true);
    activity_.scriptSent();
    session_->send(str(cdp::RuntimeEvaluate), params,
                   [this](const QJsonObject&, const QString&) { activity_.scriptAnswered(); });
}

void ChromiumBrowser::runScript(const QString& script) {
    whenReady([this, script] { evaluate(script, {}); });
}

void ChromiumBrowser::runScriptInFrame(const QString& frameId, const QString& script) {
    whenReady([this, frameId, script] {
        const QString context = frameContexts_.value(frameId);
        if (context.isEmpty()) {
            if (frameId == targetId_)
                evaluate(script, {});
            // A frame without a page context (gone, or never loaded): the
            // script has nowhere to run, as a script for a closed frame.
            return;
        }
        evaluate(script, {{QStringLiteral("uniqueContextId"), context}});
    });
}

void ChromiumBrowser::onEvent(const QString& method, const QJsonObject& params) {
    if (method == QLatin1String(cdp::EvFrameStoppedLoading)) {
        const QString frameId = params.value(QStringLiteral("frameId")).toString();
        emit loadEnd(frameId, frameId == targetId_);
    } else if (method == QLatin1String(cdp::EvBindingCalled)) {
        if (params.value(QStringLiteral("name")).toString() != kBindingName)
            return;
        const QJsonObject call =
            QJsonDocument::fromJson(params.value(QStringLiteral("payload")).toString().toUtf8()).object();
        QStringList args;
        for (const QJsonValue& v : call.value(QStringLiteral("a")).toArray())
            args << v.toString();
        emit processMessage(call.value(QStringLiteral("n")).toString(), args);
    } else if (method == QLatin1String(cdp::EvContextCreated)) {
        const QJsonObject context = params.value(QStringLiteral("context")).toObject();
        const QJsonObject aux = context.value(QStringLiteral("auxData")).toObject();
        if (!aux.value(QStringLiteral("isDefault")).toBool())
            return;
        const QString frameId = aux.value(QStringLiteral("frameId")).toString();
        frameContexts_.insert(frameId, context.value(QStringLiteral("uniqueId")).toString());
        contextFrames_.insert(context.value(QStringLiteral("id")).toInt(), frameId);
    } else if (method == QLatin1String(cdp::EvContextDestroyed)) {
        const int id = params.value(QStringLiteral("executionContextId")).toInt();
        const QString frameId = contextFrames_.take(id);
        if (!frameId.isEmpty()) {
            const QString unique = params.value(QStringLiteral("executionContextUniqueId")).toString();
            // A newer context of the same frame may already have replaced it.
            if (unique.isEmpty() || frameContexts_.value(frameId) == unique)
                frameContexts_.remove(frameId);
        }
    } else if (method == QLatin1String(cdp::EvContextsCleared)) {
        frameContexts_.clear();
        contextFrames_.clear();
    } else if (method.startsWith(QLatin1String("Network."))) {
        if (config_.reportResources && method == QLatin1String(cdp::EvResponseReceived))
            emit resourceResponse(
                params.value(QStringLiteral("response")).toObject().value(QStringLiteral("url")).toString());
        if (method == QLatin1String(cdp::EvRequestWillBeSent))
            activity_.requestStarted(params.value(QStringLiteral("requestId")).toString(),
                                     params.value(QStringLiteral("type")).toString());
        else if (method == QLatin1String(cdp::EvLoadingFinished) || method == QLatin1String(cdp::EvLoadingFailed))
            activity_.requestEnded(params.value(QStringLiteral("requestId")).toString());
        if (const auto failure = failures_.onNetworkEvent(method, params))
            emit loadFailed(failure->url, failure->reason, failure->isMainFrame);
    } else if (method == QLatin1String(cdp::EvDialogOpening)) {
        // Alerts, confirms and prompts are dismissed at once, so a page
        // never waits on a dialog nobody can see. A "leave this page?" dialog
        // is accepted instead: refusing it would cancel our own navigation.
        const bool leaving = params.value(QStringLiteral("type")).toString() == QLatin1String("beforeunload");
        session_->send(str(cdp::PageHandleDialog), {{QStringLiteral("accept"), leaving}});
    } else if (method == QLatin1String(cdp::EvRequestPaused)) {
        servePausedRequest(params);
    } else if (method == QLatin1String(cdp::EvLifecycleEvent)) {
        if (params.value(QStringLiteral("name")).toString() == QLatin1String("load") &&
            params.value(QStringLiteral("frameId")).toString() == targetId_)
            activity_.documentLoaded(params.value(QStringLiteral("loaderId")).toString());
    }
}

void ChromiumBrowser::servePausedRequest(const QJsonObject& params) {
    // Only the host page's origin and file addresses pause here. The host
    // page's exact address is answered with its bytes as an HTML page;
    // anything else is refused, so a page never reads a file.
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QString url =
        params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString();
    const auto fail = [&](const QString& reason) {
        session_->send(str(cdp::FetchFailRequest),
                       {{QStringLiteral("requestId"), requestId}, {QStringLiteral("errorReason"), reason}});
    };
    // Only as the main frame's document the program asked for: no page
    // script reads the host page's bytes, no page loads it on its own.
    const bool document =
        params.value(QStringLiteral("resourceType")).toString() == QLatin1String("Document") &&
        params.value(QStringLiteral("frameId")).toString() == targetId_;
    if (!isHostPageUrl(url) || !document || !std::exchange(hostPageAsked_, false)) {
        fail(QStringLiteral("AccessDenied"));
        return;
    }
    QByteArray html;
    QString error;
    if (!hostPageHtml(&html, &error)) {
        failures_.setReason(params.value(QStringLiteral("networkId")).toString(), error);
        fail(QStringLiteral("Failed"));
        return;
    }
    const auto header = [](const char* name, const char* value) {
        return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                           {QStringLiteral("value"), QLatin1String(value)}};
    };
    // No Referer leaves the page, as from the file it used to be opened as.
    const QJsonArray headers{header("Content-Type", "text/html; charset=utf-8"),
                             header("Referrer-Policy", "no-referrer"), header("Cache-Control", "no-store")};
    session_->send(str(cdp::FetchFulfillRequest),
                   {{QStringLiteral("requestId"), requestId},
                    {QStringLiteral("responseCode"), 200},
                    {QStringLiteral("responseHeaders"), headers},
                    {QStringLiteral("body"), QString::fromLatin1(html.toBase64())}});
}

} // namespace vantorel
