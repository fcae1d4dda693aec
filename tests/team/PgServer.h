// A real PostgreSQL server for tests and benchmarks: initdb and pg_ctl from
// Debian's postgresql package in a temporary folder, listening on a free
// port of 127.0.0.1 only, with password (SCRAM) authentication over TCP.
// PostgreSQL refuses to run as root, so when the tests run as root (CI) the
// server runs as the system user "postgres" (or "nobody") through setpriv,
// and the temporary folder is opened to it.
//
// Not thread-safe; one object per server. The server is stopped when the
// object goes.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantorel::test {

class PgServer {
public:
    // Creates the cluster and starts it. ok() says whether it worked;
    // error() what failed (with the server's log).
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    int port() const { return port_; }

    // The superuser and its password (give it through PGPASSWORD or a
    // password file, never in the address).
    static QString user() { return QStringLiteral("teamtest"); }
    static QString password() { return QStringLiteral("s3cret-Team-pw"); }
    // postgresql://teamtest@127.0.0.1:<port>/<database>
    QString uri(const QString& database) const;
    // Creates an empty database; false with error() when it fails.
    bool createDatabase(const QString& name);

    // pg_ctl stop (fast: open connections are cut) and start on the same
    // port and folder.
    bool stop();
    bool start();

private:
    bool run(const QString& program, const QStringList& args, int timeoutMs = 120000);
    QString binDir_;
    // Under /tmp, which every user may enter (TMPDIR may not be).
    QTemporaryDir dir_{QStringLiteral("/tmp/vantorel-pg-XXXXXX")};
    QString dataDir_;
    QString runDir_; // the socket and the log, the server user's
    QString runAs_;  // empty when not root
    int port_ = 0;
    bool ok_ = false;
    bool running_ = false;
    QString error_;
};

// Sets PGPASSWORD for this process (and the processes it starts) so that
// libpq finds the test server's password; restores it when destroyed.
class PgPasswordEnv {
public:
    explicit PgPasswordEnv(const QString& password);
    ~PgPasswordEnv();

private:
    QByteArray old_;
    bool had_;
};

} // namespace vantorel::test
