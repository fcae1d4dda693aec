// A small RAII wrapper over libpq's C API, the way support/Sqlite wraps
// SQLite: a connection, statements with text parameters bound by position
// ($1, $2, ...), results that free themselves, and errors as exceptions.
//
// Passwords: the connection string never carries one (the collector refuses
// it); libpq finds it in PGPASSFILE, ~/.pgpass or PGPASSWORD. Nothing here
// prints the connection string: messages name the server as host:port/db.
//
// A PgConnection belongs to the thread that opened it. Calls block until the
// server answers; a lost connection fails the call at once (the socket
// closes) or after TCP keep-alive gives up on a silent network.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

struct pg_conn;
struct pg_result;

namespace vantorel {

class PgError : public std::runtime_error {
public:
    // connectionLost: the server could not be reached or went away (worth
    // reconnecting); otherwise the server refused the statement.
    PgError(const QString& message, bool connectionLost)
        : std::runtime_error(message.toStdString()), connectionLost_(connectionLost) {}
    bool connectionLost() const { return connectionLost_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    bool connectionLost_;
};

// The server a connection string names, as "host:port/database" with libpq's
// defaults filled in; never the password. Empty when the string does not
// parse (error in *error).
QString pgServerName(const QString& conninfo, QString* error = nullptr);
// Whether the connection string carries a password (which the collector
// refuses: it would be visible to every local user in the process list).
bool pgConninfoHasPassword(const QString& conninfo);

class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    qint64 affected() const;

private:
    pg_result* result_;
};

class PgConnection {
public:
    // Connects with the connection string (key=value pairs or a
    // postgresql:// URI). A connect time-out of 10 s and TCP keep-alives
    // apply unless the string sets its own. Throws PgError (connectionLost)
    // "cannot connect to the team database host:port/db: <libpq's reason>".
    explicit PgConnection(const QString& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // "host:port/db" of the server connected to.
    const QString& server() const { return server_; }

    // Runs one statement with text parameters (a null QString is SQL NULL).
    // Throws PgError naming the server and the server's message; after the
    // connection is lost every call throws with connectionLost().
    PgResult exec(const QString& sql, const QStringList& params = {});
    // Runs several statements without parameters, separated by ";".
    void execScript(const QString& sql);
    // Runs body between BEGIN and COMMIT; rolls back when it throws.
    template <typename F> void transaction(F&& body) {
        exec(QStringLiteral("BEGIN"));
        try {
            body();
        } catch (...) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        exec(QStringLiteral("COMMIT"));
    }
    bool isOk() const;

private:
    // The result when it succeeded; throws PgError (and frees it) otherwise.
    PgResult check(pg_result* raw);
    pg_conn* conn_ = nullptr;
    QString server_;
};

} // namespace vantorel
