// The browser runtime of the program: one headless Chromium (Debian's
// chromium-headless-shell, the headless mode made for automation, with no
// browser UI; the full browser only when the shell is missing), reached over a
// DevTools pipe (no listening port), with up to two page targets: the
// primary browser (2000 x 1500) and the secondary browser of TForm9
// (1750 x 1143, created only for the services that use it), both on
// "about:blank" once ready.
//
// Chromium dies with us: it gets SIGKILL when this process ends, however it
// ends; on a normal exit the destructor closes it cleanly first.
//
// Main thread only. Typical use (main.cpp, the collector):
//
//     QString error;
//     auto runtime = ChromiumRuntime::start({}, &error);
//     if (!runtime || !runtime->waitUntilReady(30000, &error)) { report error; exit non-zero; }
//     runtime->primary().loadPage(...);
#pragma once

#include "browser/Browser.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTemporaryDir;

namespace vantorel {

class ChromiumBrowser;
class DevToolsConnection;
class PipeTransport;

class ChromiumRuntime : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Chromium to start; empty: VANTOREL_CHROMIUM, else Debian's
        // chromium-headless-shell, else the full browser /usr/bin/chromium.
        QString executable;
        // Whether the secondary browser is created at start; without it,
        // openSecondary() creates it when a run needs it.
        bool secondary = true;
        // Profile and cache directory, relative to the working directory.
        // When another running Chromium holds it, a private temporary profile
        // is used instead, so two programs in one folder do not collide.
        QString profileDir = QStringLiteral("cache");
        // Extra switches for test runs; normally empty.
        QStringList extraArguments;
    };

    // Starts Chromium and begins creating both browsers; returns at once
    // (within the time an exec takes). Returns null with *error set when the
    // program is missing or cannot be started. Readiness follows through
    // ready()/failed() or waitUntilReady().
    static std::unique_ptr<ChromiumRuntime> start(const Options& options, QString* error);

    // Ends Chromium: Browser.close, then a kill if it has not exited within a
    // few seconds. Blocks for at most that time.
    ~ChromiumRuntime() override;

    // Runs the event loop until both browsers are ready (true), or start-up
    // failed or the time is up (false, *error says why).
    bool waitUntilReady(int timeoutMs, QString* error);

    // The program start() would run, and in *note why it is not the
    // headless shell when it had to fall back to the full browser (empty
    // otherwise).
    static QString chooseExecutable(const Options& options, QString* note);
    // Chromium's command-line switches, the profile and the first page
    // aside. The headless shell with these runs the page services in one
    // browser process and one renderer.
    static QStringList switches(bool asRoot);

    // Creates the secondary browser when the start did not; readiness then
    // follows again through ready()/failed() or waitUntilReady().
    void openSecondary();

    bool isReady() const { return ready_; }
    // Start-up failed or Chromium went away; the runtime is of no further use.
    bool hasFailed() const;
    // Why the full browser runs instead of the headless shell; empty when it
    // does not.
    QString note() const { return note_; }
    // Why start-up failed, or why Chromium went away; empty otherwise.
    QString errorText() const { return error_; }
    qint64 processId() const;

    Browser& primary();
    Browser& secondary();

signals:
    void ready();
    // Start-up failed, or Chromium went away after it.
    void failed(const QString& error);

private:
    ChromiumRuntime();
    bool launch(const Options& options, QString* error);
    void onBrowserCreated(const QString& error);
    void fail(const QString& error);
    void closeInitialTargets();

    std::unique_ptr<QTemporaryDir> privateProfile_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<PipeTransport> transport_;
    std::unique_ptr<DevToolsConnection> connection_;
    std::unique_ptr<ChromiumBrowser> primary_;
    std::unique_ptr<ChromiumBrowser> secondary_;
    int created_ = 0;
    int wanted_ = 0;
    bool secondaryOpened_ = false;
    bool initialTargetsClosed_ = false;
    QString note_;
    bool ready_ = false;
    bool failed_ = false;
    QString error_;
};

} // namespace vantorel
