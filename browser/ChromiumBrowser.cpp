#include "browser/ChromiumBrowser.h"

#include "browser/DevToolsConnection.h"
#include "browser/DevToolsProtocol.h"
#include "browser/DevToolsSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <memory>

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
               "checkPageEnd:f('checkPageEnd'),setSearchArea:f('setSearchArea')};})();")
        .arg(kBindingName);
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
            });
}

ChromiumBrowser::~ChromiumBrowser() = default;

void ChromiumBrowser::create(std::function<void(const QString&)> done) {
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
        {cdp::SecurityIgnoreCertErrors, {{QStringLiteral("ignore"), true}}},
        {cdp::FetchEnable,
         {{QStringLiteral("patterns"),
           QJsonArray{QJsonObject{{QStringLiteral("urlPattern"), QStringLiteral("file://*.pak*")}}}}}},
        {cdp::EmulationSetDeviceMetrics,
         {{QStringLiteral("width"), config_.width},
          {QStringLiteral("height"), config_.height},
          {QStringLiteral("deviceScaleFactor"), 1},
          {QStringLiteral("mobile"), false}}},
        // The document already showing has missed the new-document script.
        {cdp::RuntimeEvaluate, {{QStringLiteral("expression"), bridgeScript()}}},
        // The "load" of each document tells when a navigation has ended.
        {cdp::PageSetLifecycleEvents, {{QStringLiteral("enabled"), true}}},
        // Requests in flight tell a page waiting for its service from a dead
        // one (both browsers); only the primary reports response URLs. Only
        // the URLs are wanted: keep Chromium from holding bodies for us over
        // a long run.
        {cdp::NetworkEnable,
         {{QStringLiteral("maxTotalBufferSize"), 1 << 20}, {QStringLiteral("maxResourceBufferSize"), 1 << 19}}},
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
    activity_.navigationRequested();
    whenReady([this, url] {
        // Navigation errors (bad host, refused connection) surface as loads
        // that end; nothing comes back to the caller. The answer names the
        // document that will load (none for an error or a same-document
        // navigation), whose "load" ends the wait.
        session_->send(str(cdp::PageNavigate), {{QStringLiteral("url"), url}},
                       [this](const QJsonObject& result, const QString& error) {
                           const bool loads = error.isEmpty() &&
                                              result.value(QStringLiteral("errorText")).toString().isEmpty();
                           activity_.navigationAnswered(
                               loads ? result.value(QStringLiteral("loaderId")).toString() : QString());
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
    } else if (method == QLatin1String(cdp::EvResponseReceived)) {
        if (config_.reportResources)
            emit resourceResponse(
                params.value(QStringLiteral("response")).toObject().value(QStringLiteral("url")).toString());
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
    } else if (method == QLatin1String(cdp::EvRequestWillBeSent)) {
        activity_.requestStarted(params.value(QStringLiteral("requestId")).toString(),
                                 params.value(QStringLiteral("type")).toString());
    } else if (method == QLatin1String(cdp::EvLoadingFinished) || method == QLatin1String(cdp::EvLoadingFailed)) {
        activity_.requestEnded(params.value(QStringLiteral("requestId")).toString());
    }
}

void ChromiumBrowser::servePausedRequest(const QJsonObject& params) {
    // Only local ".pak" files reach here: Chromium would offer them as a
    // download, so they are answered with their bytes as an HTML page.
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QUrl url(
        params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString());
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        session_->send(str(cdp::FetchFailRequest),
                       {{QStringLiteral("requestId"), requestId},
                        {QStringLiteral("errorReason"), QStringLiteral("Failed")}});
        return;
    }
    const QJsonArray headers{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Content-Type")},
                    {QStringLiteral("value"), QStringLiteral("text/html; charset=utf-8")}}};
    session_->send(str(cdp::FetchFulfillRequest),
                   {{QStringLiteral("requestId"), requestId},
                    {QStringLiteral("responseCode"), 200},
                    {QStringLiteral("responseHeaders"), headers},
                    {QStringLiteral("body"), QString::fromLatin1(file.readAll().toBase64())}});
}

} // namespace vantorel
