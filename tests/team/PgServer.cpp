// Starts and stops a throw-away PostgreSQL cluster for tests.
#include "tests/team/PgServer.h"

#include "team/Pg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::test {

namespace {

// The newest installed server's programs.
QString findBinDir() {
    // Version folders are sorted numerically, highest first, so 16 is tried before 9. The first
    // one with an initdb wins, and an empty result means no server was found.
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString bin = base.filePath(v + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

// A port nobody listens on right now.
int freePort() {
    // Binding to port 0 lets the kernel choose an unused loopback port, which getsockname reads
    // back before the socket is closed. The result is 0 if binding fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

} // namespace

// Each failing step sets error_ and returns early, leaving ok_ false. The steps run in this order:
// find the programs, make the folders, write the password file, hand them to another user when
// running as root, run initdb, then start the server.
PgServer::PgServer() {
    binDir_ = findBinDir();
    if (binDir_.isEmpty()) {
        error_ =
            QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (install the package postgresql)");
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    dataDir_ = dir_.filePath(QStringLiteral("data"));
    runDir_ = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(dataDir_);
    QDir().mkpath(runDir_);
    const QString pwFile = dir_.filePath(QStringLiteral("pw"));
    QFile pw(pwFile);
    pw.open(QIODevice::WriteOnly);
    pw.write(password().toUtf8() + "\n");
    pw.close();
    // PostgreSQL refuses to run as root, so under root every program runs as postgres, or as
    // nobody if postgres does not exist, through setpriv.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (!user)
            user = ::getpwnam("nobody");
        if (!user) {
            error_ = QStringLiteral("running as root and neither the user postgres nor nobody exists");
            return;
        }
        runAs_ = QString::fromLocal8Bit(user->pw_name);
        // The server's user needs the folder; the data folder is its own.
        ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
        ::chown(dataDir_.toLocal8Bit().constData(), user->pw_uid, user->pw_gid);
        ::chown(runDir_.toLocal8Bit().constData(), user->pw_uid, user->pw_gid);
        ::chown(pwFile.toLocal8Bit().constData(), user->pw_uid, user->pw_gid);
    }
    if (!run(binDir_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), dataDir_, QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + pwFile, QStringLiteral("--auth-host=scram-sha-256"),
              QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("-N")}))
        return;
    // initdb has read the password file by now, so it is removed. When initdb fails, the early
    // return above leaves it in the temporary folder.
    QFile::remove(pwFile);
    port_ = freePort();
    ok_ = start();
}

// Only a server that started is stopped. stop clears running_ first, so a failed stop is not tried
// a second time.
PgServer::~PgServer() {
    if (running_)
        stop();
}

// Runs a program in the temporary folder, as runAs_ when that is set, with its output channels
// merged. On a timeout, crash or non-zero exit, error_ gets the program's file name, its output
// and the last 4000 bytes of server.log.
bool PgServer::run(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (runAs_.isEmpty()) {
        p.start(program, args);
    } else {
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=") + runAs_, QStringLiteral("--regid=") + runAs_,
                            QStringLiteral("--init-groups"), QStringLiteral("--"), program} +
                    args);
    }
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile log(runDir_ + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        error_ = QStringLiteral("%1 failed: %2\n%3")
                     .arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(p.readAll()),
                          QString::fromLocal8Bit(log.readAll().right(4000)));
        return false;
    }
    return true;
}

// The password is not part of the URI; PgPasswordEnv supplies it through PGPASSWORD while
// connecting.
QString PgServer::uri(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(port_).arg(database);
}

// Connects to the built-in postgres database to create the new one, with the name placed inside
// double quotes as an identifier.
bool PgServer::createDatabase(const QString& name) {
    try {
        PgPasswordEnv env(password());
        PgConnection db(uri(QStringLiteral("postgres")));
        db.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        return true;
    } catch (const PgError& e) {
        error_ = e.message();
        return false;
    }
}

// pg_ctl's fast mode disconnects clients, and -w waits until the server has actually stopped.
bool PgServer::stop() {
    running_ = false;
    return run(binDir_ + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), dataDir_, QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgServer::start() {
    // No fsync: a test cluster need not survive a power cut. The socket
    // goes into the temporary folder, not the system's.
    const QString options =
        QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c fsync=off "
                       "-c synchronous_commit=off -c full_page_writes=off -c max_connections=60")
            .arg(port_)
            .arg(runDir_);
    // -w with -t 120 waits up to 120 seconds for the server to come up. Its log goes to
    // server.log, which run() quotes when a step fails.
    running_ = run(binDir_ + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), dataDir_, QStringLiteral("-o"), options, QStringLiteral("-l"),
                    runDir_ + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("120"), QStringLiteral("start")});
    return running_;
}

// Sets PGPASSWORD for the object's lifetime after saving whether it was set and its value. The
// destructor restores the old value or unsets the variable, so the object acts as a scoped guard
// around a connection.
PgPasswordEnv::PgPasswordEnv(const QString& password)
    : old_(qgetenv("PGPASSWORD")), had_(qEnvironmentVariableIsSet("PGPASSWORD")) {
    qputenv("PGPASSWORD", password.toUtf8());
}

PgPasswordEnv::~PgPasswordEnv() {
    if (had_)
        qputenv("PGPASSWORD", old_);
    else
        qunsetenv("PGPASSWORD");
}

} // namespace vantorel::test
