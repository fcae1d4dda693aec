/*
 * Starts a headless Chromium child process that speaks DevTools over two socket pairs placed on
 * its descriptors 3 and 4, then builds one pipe transport, one DevTools connection and two
 * ChromiumBrowser page targets that share that connection. launch() returns as soon as the process
 * has started; readiness comes later, when onBrowserCreated() has counted as many finished
 * creations as were asked for. It then closes the page Chromium opened by itself (once only) and
 * emits ready(). A creation error or a closed connection goes through fail(), which keeps only the
 * first error. The destructor asks Chromium to close, kills it if it lingers, and then frees the
 * objects in dependency order.
 */
#include "browser/ChromiumRuntime.h"

#include "browser/ChromiumBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsProtocol.h"
#include "browser/PipeTransport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel {

namespace {

bool isExecutable(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isExecutable();
}

// Whether a running Chromium holds this profile: its lock is a symbolic link
// naming "host-pid".
bool profileInUse(const QString& profile) {
    // readlink, not QFileInfo: the link points at no file, and Qt may resolve
    // such a dangling link to nothing.
    const QByteArray lock = QFile::encodeName(QDir(profile).filePath(QStringLiteral("SingletonLock")));
    // readlink does not end its text with a NUL; the returned length bounds it, and a link target
    // longer than 511 bytes is cut short.
    char buffer[512] = {};
    const ssize_t length = ::readlink(lock.constData(), buffer, sizeof buffer - 1);
    // No link, something that is not a link, or any error: the profile counts as free.
    if (length <= 0)
        return false;
    const QString target = QString::fromLocal8Bit(buffer, length);
    const QString name = QFileInfo(target).fileName();
    // Splitting at the last dash keeps host names that contain dashes whole: "my-host-1234" gives
    // host "my-host" and pid 1234.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    bool ok = false;
    const pid_t pid = pid_t(name.mid(dash + 1).toLongLong(&ok));
    // A text that is not a number, or a pid of 0 or less, counts as free; this also keeps kill()
    // below from receiving 0 or a negative pid, which would signal a process group.
    if (!ok || pid <= 0)
        return false;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // A lock written on another host cannot be checked with kill(), so it counts as free.
    if (name.left(dash) != QString::fromLocal8Bit(host))
        return false;
    // Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
    // user, so the profile is still held. errno is read only when kill() fails.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Moves a descriptor above the range the child's 3 and 4 will take.
int raised(int fd) {
    // F_DUPFD_CLOEXEC returns the lowest free descriptor of 10 or more. Because it can never be 3
    // or 4, dup2 never gets equal descriptors, a case in which it would do nothing and leave
    // close-on-exec set.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

} // namespace

// The order is: the option, then the environment variable, then the two shell paths, then the full
// browser. The fallback is returned without checking that it exists; launch() checks that. *note
// is written only on the fallback.
QString ChromiumRuntime::chooseExecutable(const Options& options, QString* note) {
    if (!options.executable.isEmpty())
        return options.executable;
    // An empty variable counts the same as an unset one.
    const QString fromEnv = qEnvironmentVariable("VANTOREL_CHROMIUM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The shell itself rather than its /usr/bin wrapper script, which would
    // stand between us and Chromium as one more process.
    for (const char* shell : {"/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium-headless-shell"})
        if (isExecutable(QLatin1String(shell)))
            return QLatin1String(shell);
    const QString full = QStringLiteral("/usr/bin/chromium");
    if (note)
        *note = QStringLiteral("chromium-headless-shell is not installed; using the full browser %1, which needs "
                               "more memory (install the package chromium-headless-shell)")
                    .arg(full);
    return full;
}

QStringList ChromiumRuntime::switches(bool asRoot) {
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--remote-debugging-pipe"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"),
                     QStringLiteral("--disable-features=IsolateOrigins,site-per-process"),
                     QStringLiteral("--disable-site-isolation-trials"),
                     // Memory: the pages share one renderer (site isolation is
                     // off anyway, so nothing is given up); what is left of
                     // the GPU runs inside the browser process instead of a
                     // process of its own; no extensions are loaded.
                     QStringLiteral("--renderer-process-limit=1"),
                     QStringLiteral("--in-process-gpu"),
                     QStringLiteral("--disable-extensions")};
    if (asRoot) {
        // Without the sandbox the zygote processes serve no purpose; each
        // child is started directly instead.
        args << QStringLiteral("--no-sandbox") << QStringLiteral("--no-zygote");
    }
    return args;
}

ChromiumRuntime::ChromiumRuntime() = default;

std::unique_ptr<ChromiumRuntime> ChromiumRuntime::start(const Options& options, QString* error) {
    // Plain new because the constructor is private. On failure the half-built runtime is destroyed
    // here; its destructor checks each member it uses.
    std::unique_ptr<ChromiumRuntime> runtime(new ChromiumRuntime);
    QString why;
    if (!runtime->launch(options, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return runtime;
}

bool ChromiumRuntime::launch(const Options& options, QString* error) {
    const QString program = chooseExecutable(options, &note_);
    // Checked before any descriptor is created, so this failure has nothing to close.
    if (!isExecutable(program)) {
        *error = QStringLiteral("Chromium was not found at \"%1\"").arg(program);
        return false;
    }

    // absoluteFilePath keeps an absolute profileDir unchanged and resolves a relative one against
    // the working directory.
    QString profile = QDir::current().absoluteFilePath(options.profileDir);
    if (profileInUse(profile)) {
        privateProfile_ =
            std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vantorel-profile-XXXXXX")));
        // If the temporary directory cannot be made, the shared profile is used anyway. The member
        // keeps the directory alive until the runtime is destroyed.
        if (privateProfile_->isValid())
            profile = privateProfile_->path();
    }

    // toChild: we write, Chromium reads on 3; fromChild: Chromium writes on
    // 4, we read. Socket pairs rather than pipes, so that writing to a
    // Chromium that has died fails with EPIPE instead of raising SIGPIPE in
    // this process. Our ends stay close-on-exec; the child's ends are raised
    // out of the way so that dup2 onto 3 and 4 always clears close-on-exec.
    int toChild[2];
    int fromChild[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toChild) != 0) {
        *error =
            QStringLiteral("Cannot create the browser pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The first pair is closed here, so failing on the second leaks nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        *error =
            QStringLiteral("Cannot create the browser pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Only the raised copies reach the child; the originals are closed at once, which leaves our
    // ends toChild[1] and fromChild[0] as the only other descriptors open.
    const int childRead = raised(toChild[0]);
    const int childWrite = raised(fromChild[1]);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // Taken before the fork so the child can tell whether it has been reparented.
    const pid_t parent = ::getpid();

    // An effective uid of 0 selects the switch set without sandbox and zygote.
    QStringList args = switches(::geteuid() == 0);
    args << QStringLiteral("--user-data-dir=") + profile;
    // The extra switches go before "about:blank", so the start page stays the last argument.
    args << options.extraArguments << QStringLiteral("about:blank");

    process_ = std::make_unique<QProcess>();
    process_->setProgram(program);
    process_->setArguments(args);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    const QString log = qEnvironmentVariable("VANTOREL_CHROMIUM_LOG");
    process_->setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log);
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process_->setChildProcessModifier([childRead, childWrite, parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // PR_SET_PDEATHSIG applies only from now on; if the parent died between fork and prctl,
        // the child has already been reparented and no signal would ever arrive.
        if (::getppid() != parent)
            ::_exit(127); // we died before the death signal was armed
        ::dup2(childRead, 3);
        ::dup2(childWrite, 4);
    });
    process_->start();
    // Blocks for up to 10 s until exec succeeds or fails. The child's copies are closed in either
    // case: while this process kept them open, reading fromChild[0] would never see end of stream
    // after Chromium died.
    const bool started = process_->waitForStarted(10000);
    ::close(childRead);
    ::close(childWrite);
    if (!started) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        *error = QStringLiteral("Cannot start Chromium \"%1\": %2").arg(program, process_->errorString());
        return false;
    }

    // The transport writes on toChild[1] and reads from fromChild[0].
    transport_ = std::make_unique<PipeTransport>(toChild[1], fromChild[0]);
    connection_ = std::make_unique<DevToolsConnection>(*transport_);
    // The text depends on whether the browsers had already become ready; fail() ignores every call
    // after the first.
    connect(connection_.get(), &DevToolsConnection::closed, this, [this] {
        fail(ready_ ? QStringLiteral("Chromium has gone away")
                    : QStringLiteral("Chromium ended during start-up"));
    });

    // Both browser objects are always built, so secondary() is valid even when its target is never
    // created. Only the primary reports resource responses.
    primary_ = std::make_unique<ChromiumBrowser>(
        *connection_, ChromiumBrowser::Config{QStringLiteral("primary"), 2000, 1500, true});
    secondary_ = std::make_unique<ChromiumBrowser>(
        *connection_, ChromiumBrowser::Config{QStringLiteral("secondary"), 1750, 1143, false});
    // wanted_ counts the create() calls that must finish before the runtime is ready;
    // openSecondary() raises it.
    wanted_ = 1;
    primary_->create([this](const QString& e) { onBrowserCreated(e); });
    if (options.secondary)
        openSecondary();
    return true;
}

void ChromiumRuntime::openSecondary() {
    // A second call, or any call after a failure, does nothing.
    if (secondaryOpened_ || failed_)
        return;
    secondaryOpened_ = true;
    ++wanted_;
    // Clearing ready_ makes waitUntilReady() wait for the new page. For example, with the primary
    // done, created_ and wanted_ are both 1; after this call wanted_ is 2, and ready() is emitted
    // again when the secondary brings created_ to 2.
    ready_ = false;
    secondary_->create([this](const QString& e) { onBrowserCreated(e); });
}

void ChromiumRuntime::onBrowserCreated(const QString& error) {
    // Creations that finish after a failure are ignored.
    if (failed_)
        return;
    if (!error.isEmpty()) {
        // When the connection is already closed, the browser's own error text is replaced by the
        // start-up message.
        fail(connection_->isClosed() ? QStringLiteral("Chromium ended during start-up")
                                     : QStringLiteral("Chromium could not open its pages: ") + error);
        return;
    }
    if (++created_ == wanted_) {
        ready_ = true;
        // This runs only at the first readiness. An uncreated secondary then has an empty main
        // frame id, which matches no real target.
        if (!initialTargetsClosed_) {
            initialTargetsClosed_ = true;
            closeInitialTargets();
        }
        emit ready();
    }
}

void ChromiumRuntime::closeInitialTargets() {
    // The page Chromium opens by itself at start is of no use; close it.
    connection_->send(QString::fromLatin1(cdp::TargetGetTargets), {}, {},
                      [this](const QJsonObject& result, const QString& error) {
                          // If the listing fails, the start page simply stays open.
                          if (!error.isEmpty())
                              return;
                          for (const QJsonValue& v : result.value(QStringLiteral("targetInfos")).toArray()) {
                              const QJsonObject t = v.toObject();
                              const QString id = t.value(QStringLiteral("targetId")).toString();
                              // Only page targets that belong to neither browser are closed; the
                              // close commands are sent without waiting for an answer.
                              if (t.value(QStringLiteral("type")).toString() == QLatin1String("page") &&
                                  id != primary_->mainFrameId() && id != secondary_->mainFrameId())
                                  connection_->send(QString::fromLatin1(cdp::TargetCloseTarget),
                                                    {{QStringLiteral("targetId"), id}});
                          }
                      });
}

void ChromiumRuntime::fail(const QString& error) {
    // The first error wins; repeated calls emit nothing.
    if (failed_)
        return;
    failed_ = true;
    ready_ = false;
    error_ = error;
    emit failed(error);
}

bool ChromiumRuntime::waitUntilReady(int timeoutMs, QString* error) {
    // When already ready or failed, no loop runs. Otherwise the local loop quits on whichever
    // comes first: ready(), failed() or the timer.
    if (!ready_ && !failed_) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &ChromiumRuntime::ready, &loop, &QEventLoop::quit);
        connect(this, &ChromiumRuntime::failed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    if (ready_)
        return true;
    // A timeout leaves failed_ false, so the timeout text is given. Creation still goes on and may
    // signal ready() later.
    if (error)
        *error =
            failed_ ? error_ : QStringLiteral("Chromium did not open its pages within %1 ms").arg(timeoutMs);
    return false;
}

qint64 ChromiumRuntime::processId() const {
    // Zero when no process was ever created.
    return process_ ? process_->processId() : 0;
}

bool ChromiumRuntime::hasFailed() const {
    return failed_;
}

Browser& ChromiumRuntime::primary() {
    // Set in every runtime that start() returns, since a failed launch returns null.
    return *primary_;
}
Browser& ChromiumRuntime::secondary() {
    return *secondary_;
}

ChromiumRuntime::~ChromiumRuntime() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Browser.close is sent without waiting for a reply; waitForFinished gives Chromium 5 s to
        // exit by itself before the kill.
        if (connection_ && !connection_->isClosed())
            connection_->send(QString::fromLatin1(cdp::BrowserClose));
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    // The browsers hold a reference to the connection, and the connection holds one to the
    // transport, so each is freed before what it refers to. privateProfile_, declared first, is
    // destroyed last, after Chromium has exited.
    primary_.reset();
    secondary_.reset();
    connection_.reset();
    transport_.reset();
    process_.reset();
}

} // namespace vantorel
