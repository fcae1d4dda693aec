// The browser as the program holds it: started only when a run of a service
// that drives pages needs it, never at program start, and kept for later
// runs. A run of a service asked over HTTP (Tencent, Tianditu) starts no
// Chromium at all; the secondary browser is created only for the services
// with two lanes (360, Sogou).
//
// The rest of the program sees two Browser objects, primary() and
// secondary(), which exist from the start and stay the same objects for the
// program's life: they pass calls to the Chromium pages once those exist and
// pass their events on. Until then (and after Chromium has gone away) they
// load nothing and report browserReady(), since a page can be had on demand;
// ensureStarted() is what makes one. A Chromium that went away is replaced by
// a new one at the next run that needs it.
//
// Main thread only.
#pragma once

#include "browser/Browser.h"
#include "browser/ChromiumRuntime.h"

#include <QMetaObject>
#include <QObject>
#include <memory>

namespace vantorel {

class BrowserHost : public QObject {
    Q_OBJECT
public:
    explicit BrowserHost(ChromiumRuntime::Options options = {}, QObject* parent = nullptr);
    ~BrowserHost() override;

    Browser& primary();
    Browser& secondary();

    // Makes sure a Chromium runs with the primary browser, and the secondary
    // one too when withSecondary, starting what is missing and running the
    // event loop until it is ready or timeoutMs have passed. False with
    // *error saying why (the program missing, Chromium ending during start).
    // A note about falling back to the full browser goes to standard error
    // through the caller (see note()).
    bool ensureStarted(bool withSecondary, int timeoutMs, QString* error);
    // Whether a Chromium runs now (started and not gone away).
    bool isRunning() const;
    // The process id of the running Chromium, 0 when none runs.
    qint64 processId() const;
    // Why the full browser runs instead of the headless shell; empty
    // otherwise.
    QString note() const;

    // Whether the program could start a Chromium: the chosen program exists
    // and is executable. False with *error naming it. Starts nothing.
    static bool browserInstalled(QString* error);

signals:
    // The running Chromium went away (crash, kill).
    void failed(const QString& why);

private:
    class Page;
    void onFailed(const QString& why);

    ChromiumRuntime::Options options_;
    std::unique_ptr<ChromiumRuntime> runtime_;
    std::unique_ptr<Page> primary_;
    std::unique_ptr<Page> secondary_;
    bool starting_ = false;
};

} // namespace vantorel
