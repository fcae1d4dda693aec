// libpq behind RAII: connection, parameterised statements, results.
#include "team/Pg.h"

#include <libpq-fe.h>

#include <vector>

namespace vantorel {

namespace {

// The value of one key of a parsed connection string, or empty.
QString conninfoValue(PQconninfoOption* options, const char* key) {
    // libpq ends the option array with an entry whose keyword is null; a key that is known but
    // unset has a null val and reads as empty, the same as an absent key.
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, key) == 0 && o->val)
            return QString::fromUtf8(o->val);
    }
    return {};
}

QString trimmedMessage(const char* text) {
    // libpq messages end in a line break and may span several lines; they become one line, e.g.
    // "FATAL: x\nDETAIL: y\n" becomes "FATAL: x; DETAIL: y".
    return QString::fromUtf8(text).trimmed().replace(QLatin1Char('\n'), QLatin1String("; "));
}

} // namespace

QString pgServerName(const QString& conninfo, QString* error) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &parseError);
    if (!options) {
        if (error)
            *error = parseError ? trimmedMessage(parseError) : QStringLiteral("out of memory");
        PQfreemem(parseError);
        return {};
    }
    QString host = conninfoValue(options, "host");
    // Missing parts fall back to the environment, then to fixed defaults: "dbname=jobs" with
    // PGHOST and PGPORT unset gives "localhost:5432/jobs". The database falls back to the string's
    // user, which may leave it empty.
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    QString port = conninfoValue(options, "port");
    if (port.isEmpty())
        port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    QString db = conninfoValue(options, "dbname");
    if (db.isEmpty())
        db = qEnvironmentVariable("PGDATABASE", conninfoValue(options, "user"));
    PQconninfoFree(options);
    // The result always holds ':' and '/', so it is empty only when parsing failed, which is what
    // the constructor tests.
    return QStringLiteral("%1:%2/%3").arg(host, port, db);
}

bool pgConninfoHasPassword(const QString& conninfo) {
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    if (!options)
        return false;
    const bool has = !conninfoValue(options, "password").isEmpty();
    PQconninfoFree(options);
    return has;
}

PgResult::~PgResult() {
    if (result_)
        PQclear(result_);
}

int PgResult::rows() const {
    return PQntuples(result_);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

qint64 PgResult::integer(int row, int column) const {
    // Parses the text form; a NULL field reads as an empty string and so as 0, as does text that
    // is not a whole number.
    return QByteArray(PQgetvalue(result_, row, column)).toLongLong();
}

qint64 PgResult::affected() const {
    // PQcmdTuples gives an empty string for commands that report no row count, which reads as 0.
    return QByteArray(PQcmdTuples(result_)).toLongLong();
}

PgConnection::PgConnection(const QString& conninfo) {
    QString parseError;
    server_ = pgServerName(conninfo, &parseError);
    if (server_.isEmpty())
        throw PgError(QStringLiteral("the team database address cannot be read: %1").arg(parseError), false);
    // Defaults first: the connection string expanded after them overrides
    // any of them it sets itself.
    const QByteArray info = conninfo.toUtf8();
    const char* keys[] = {"connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "fallback_application_name",
                          "client_encoding",
                          "dbname",
                          nullptr};
    const char* values[] = {"10", "30", "10", "3", "vantorel-collect", "UTF8", info.constData(), nullptr};
    // With expand_dbname set to 1, libpq expands the dbname entry, which holds the whole
    // connection string, and what it sets replaces the defaults listed before it:
    // "connect_timeout=3" in the string wins over 10.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_)
        throw PgError(QStringLiteral("cannot connect to the team database %1: out of memory").arg(server_),
                      true);
    // A failed connect still returns a handle, which is finished before throwing so it is not
    // leaked.
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString reason = trimmedMessage(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(QStringLiteral("cannot connect to the team database %1: %2").arg(server_, reason),
                      true);
    }
    // Notices (such as "relation already exists, skipping") are not news.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    if (conn_)
        PQfinish(conn_);
}

bool PgConnection::isOk() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::execScript(const QString& sql) {
    if (!isOk())
        throw PgError(QStringLiteral("the connection to the team database %1 was lost").arg(server_), true);
    // PQexec runs every statement of the text; on success the returned result is that of the last
    // statement and is freed when the temporary is destroyed.
    check(PQexec(conn_, sql.toUtf8().constData()));
}

PgResult PgConnection::exec(const QString& sql, const QStringList& params) {
    if (!isOk())
        throw PgError(QStringLiteral("the connection to the team database %1 was lost").arg(server_), true);
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    bytes.reserve(size_t(params.size()));
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        // bytes was reserved to its final size, so push_back never reallocates and the pointers
        // taken from earlier elements stay valid until PQexecParams has run.
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    // No parameter types or formats are passed: the server infers each parameter's type from the
    // statement, which is why callers write casts such as $1::bigint, and results come back as
    // text.
    pg_result* raw = PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                  nullptr, nullptr, 0);
    return check(raw);
}

PgResult PgConnection::check(pg_result* raw) {
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return PgResult(raw);
    const QString reason = trimmedMessage(raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_));
    if (raw)
        PQclear(raw);
    // The connection status after the failure decides whether callers see a lost connection worth
    // reconnecting or a refused statement.
    const bool lost = PQstatus(conn_) != CONNECTION_OK;
    throw PgError(
        lost ? QStringLiteral("the connection to the team database %1 was lost: %2").arg(server_, reason)
             : QStringLiteral("the team database %1 refused a statement: %2").arg(server_, reason),
        lost);
}

} // namespace vantorel
