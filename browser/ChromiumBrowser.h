// A Browser backed by one page target of the headless Chromium, driven over
// its own DevTools session. It offers every page (and every frame) the `app`
// object, reports finished loads of every frame, page-bridge calls in the
// order made, failed loads, and (when asked) resource responses; it dismisses
// page dialogs and serves the Gaode host page from memory at its fixed
// address.
//
// What a page may not do: read a file (file addresses are refused, the host
// page is never a file), pass a certificate that does not verify (no
// override: the browser trusts what the HTTP client trusts), save a download
// (denied browser-wide) or open a window (closed as soon as it exists). The
// program itself loads only http(s) addresses and "about:blank".
//
// Main thread only. Calls made before the session is ready are kept and sent,
// in order, once it is.
#pragma once

#include "browser/Browser.h"
#include "browser/LoadFailureTracker.h"
#include "browser/PageActivity.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <memory>

namespace vantorel {

class DevToolsConnection;
class DevToolsSession;

class ChromiumBrowser : public Browser {
    Q_OBJECT
public:
    struct Config {
        QString name;    // for error texts: "primary", "secondary"
        int width = 800; // viewport in CSS pixels
        int height = 600;
        bool reportResources = false; // emit resourceResponse (primary only)
    };

    ChromiumBrowser(DevToolsConnection& connection, Config config, QObject* parent = nullptr);
    ~ChromiumBrowser() override;

    // Denies downloads and asks for new targets to be announced (browser
    // wide), creates the page target on "about:blank", attaches to it and
    // sets it up. done(error) is called once: with an empty text when the
    // browser is ready, otherwise with what went wrong.
    void create(std::function<void(const QString& error)> done);

    void loadPage(const QString& url) override;
    void blankPage() override;
    void runScript(const QString& script) override;
    void runScriptInFrame(const QString& frameId, const QString& script) override;
    bool browserReady() const override { return ready_; }
    bool pageLoading() const override { return activity_.loading(); }
    bool pageWaiting() const override { return activity_.waiting(); }

    const QString& mainFrameId() const { return targetId_; }

private:
    void createTarget(std::function<void(const QString&)> done);
    void grantHostPageNetworkAccess();
    void closeIfOpenedByPage(const QJsonObject& targetInfo);
    void attach(const QString& targetId, std::function<void(const QString&)> done);
    void setUp(std::function<void(const QString&)> done);
    void onEvent(const QString& method, const QJsonObject& params);
    void whenReady(std::function<void()> action);
    void evaluate(const QString& script, const QJsonObject& target);
    void servePausedRequest(const QJsonObject& params);

    DevToolsConnection& connection_;
    Config config_;
    QString targetId_; // also the main frame's id
    std::unique_ptr<DevToolsSession> session_;
    bool ready_ = false;
    QList<std::function<void()>> deferred_;
    // Default execution context of each frame: frame id -> unique context id.
    QHash<QString, QString> frameContexts_;
    QHash<int, QString> contextFrames_; // context id -> frame id
    LoadFailureTracker failures_;
    // The program's latest navigation is to the host page, not yet served.
    bool hostPageAsked_ = false;
    // What the page still owes (loads, scripts, requests of its scripts).
    PageActivity activity_;
};

} // namespace vantorel
