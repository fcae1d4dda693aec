#include "app/BrowserHost.h"

#include <QFileInfo>

namespace vantorel {

// One of the program's two browsers: calls go to the Chromium page when there
// is one; its events are passed on.
class BrowserHost::Page : public Browser {
public:
    void setTarget(Browser* target) {
        for (const QMetaObject::Connection& c : connections_)
            disconnect(c);
        connections_.clear();
        target_ = target;
        if (!target_)
            return;
        connections_ << connect(target_, &Browser::loadEnd, this, &Browser::loadEnd)
                     << connect(target_, &Browser::processMessage, this, &Browser::processMessage)
                     << connect(target_, &Browser::resourceResponse, this, &Browser::resourceResponse)
                     << connect(target_, &Browser::loadFailed, this, &Browser::loadFailed);
        // The host page is asked of this object, whose source the run sets
        // (the user's Gaode key put in), whichever Chromium serves it.
        target_->setHostPageSource([this](QByteArray* html, QString* error) { return hostPageHtml(html, error); });
    }
    bool hasTarget() const { return target_ != nullptr; }

    void loadPage(const QString& url) override {
        if (target_)
            target_->loadPage(url);
    }
    void blankPage() override {
        if (target_)
            target_->blankPage();
    }
    void runScript(const QString& script) override {
        if (target_)
            target_->runScript(script);
    }
    void runScriptInFrame(const QString& frameId, const QString& script) override {
        if (target_)
            target_->runScriptInFrame(frameId, script);
    }
    // Without a Chromium a page can still be had: the run that needs one
    // starts it first.
    bool browserReady() const override { return !target_ || target_->browserReady(); }
    // What the running page still owes (a load, a script, a request).
    bool pageLoading() const override { return target_ && target_->pageLoading(); }
    bool pageWaiting() const override { return target_ && target_->pageWaiting(); }

private:
    Browser* target_ = nullptr;
    QList<QMetaObject::Connection> connections_;
};

BrowserHost::BrowserHost(ChromiumRuntime::Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), primary_(std::make_unique<Page>()),
      secondary_(std::make_unique<Page>()) {}

BrowserHost::~BrowserHost() {
    primary_->setTarget(nullptr);
    secondary_->setTarget(nullptr);
    runtime_.reset();
}

Browser& BrowserHost::primary() {
    return *primary_;
}

Browser& BrowserHost::secondary() {
    return *secondary_;
}

bool BrowserHost::isRunning() const {
    return runtime_ && !runtime_->hasFailed();
}

qint64 BrowserHost::processId() const {
    return isRunning() ? runtime_->processId() : 0;
}

QString BrowserHost::note() const {
    return runtime_ ? runtime_->note() : QString();
}

bool BrowserHost::browserInstalled(QString* error) {
    const QString program = ChromiumRuntime::chooseExecutable({}, nullptr);
    const QFileInfo info(program);
    if (info.exists() && info.isExecutable())
        return true;
    if (error)
        *error = QStringLiteral("Chromium was not found at \"%1\"").arg(program);
    return false;
}

bool BrowserHost::ensureStarted(bool withSecondary, int timeoutMs, QString* error) {
    // A second call while the first is still waiting (an event handled by
    // the wait's event loop) does not start another Chromium.
    if (starting_) {
        if (error)
            *error = QStringLiteral("Chromium is still starting");
        return false;
    }
    starting_ = true;
    if (runtime_ && runtime_->hasFailed()) {
        // Gone away: its pages are of no use; a new Chromium takes over.
        primary_->setTarget(nullptr);
        secondary_->setTarget(nullptr);
        runtime_.reset();
    }
    if (!runtime_) {
        ChromiumRuntime::Options options = options_;
        options.secondary = withSecondary;
        runtime_ = ChromiumRuntime::start(options, error);
        if (!runtime_) {
            starting_ = false;
            return false;
        }
        connect(runtime_.get(), &ChromiumRuntime::failed, this, &BrowserHost::onFailed);
        primary_->setTarget(&runtime_->primary());
    } else if (withSecondary) {
        runtime_->openSecondary();
    }
    if (withSecondary && !secondary_->hasTarget())
        secondary_->setTarget(&runtime_->secondary());
    const bool ready = runtime_->waitUntilReady(timeoutMs, error);
    starting_ = false;
    return ready;
}

void BrowserHost::onFailed(const QString& why) {
    // The pages go with it; the next run that needs a browser starts a new
    // one (the dead runtime is released there, not inside its own signal).
    primary_->setTarget(nullptr);
    secondary_->setTarget(nullptr);
    emit failed(why);
}

} // namespace vantorel
