// One browser as the rest of the program sees it: load a page, run a script
// in the main frame or in one frame, and hear about finished loads, page
// bridge messages ("app" calls), resource responses and failed loads. The
// Gaode host page is served by the browser itself from the bytes its host
// page source gives (by default the installed file). The Chromium
// implementation drives a page target over the DevTools protocol; tests use a
// fake. Nothing here mentions protocol ids or method names.
//
// Main thread only. Events are delivered through the event loop, one at a
// time, never from inside a call to this interface.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vantorel {

class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    // Navigates the main frame. Returns at once; loadEnd events follow.
    virtual void loadPage(const QString& url) = 0;
    // Navigates to "about:blank".
    virtual void blankPage() = 0;
    // Evaluates a script in the main frame's page context; errors are ignored.
    virtual void runScript(const QString& script) = 0;
    // Evaluates a script in the frame with that id (from loadEnd).
    virtual void runScriptInFrame(const QString& frameId, const QString& script) = 0;
    // Whether the browser exists and can take pages.
    virtual bool browserReady() const = 0;
    // A navigation asked for has not finished loading its document: a step
    // injected now would land in the page being replaced.
    virtual bool pageLoading() const { return false; }
    // The page still owes an answer: it is loading, a script has not been
    // answered, a request of its scripts is in flight or has just been
    // answered (the page is drawing it). A tick that finds this is not a
    // tick without progress. Each wait is bounded (20 s).
    virtual bool pageWaiting() const { return false; }

    // Gives the bytes of the Gaode host page each time the page is loaded
    // (support/HostPage: hostPageUrl()), or false with *error naming what
    // could not be read. May change the page (a key put in) before it is
    // served. Called on the main thread.
    using HostPageSource = std::function<bool(QByteArray* html, QString* error)>;
    // Replaces the source; the default reads the installed host page file.
    void setHostPageSource(HostPageSource source);
    // The host page as the source gives it.
    bool hostPageHtml(QByteArray* html, QString* error) const;

signals:
    // A frame (main or sub-frame) finished loading.
    void loadEnd(const QString& frameId, bool isMainFrame);
    // A page called app.<name>(args...); calls arrive in the order made.
    void processMessage(const QString& name, const QStringList& args);
    // A response for a request of this page arrived (primary browser only).
    void resourceResponse(const QString& url);
    // A load failed: the main frame's navigation (isMainFrame) or one of the
    // page's own requests. reason is Chromium's net error name
    // ("net::ERR_CERT_AUTHORITY_INVALID", "net::ERR_CONNECTION_REFUSED"), an
    // error status ("HTTP 500"), or why the program refused the address or
    // could not serve the host page. Loads the program abandons itself (a
    // new navigation replacing one under way) are not failures.
    void loadFailed(const QString& url, const QString& reason, bool isMainFrame);

private:
    HostPageSource hostPageSource_;
};

} // namespace vantorel
