/*
 * Wraps SQLite's C calls in Database and Statement, and turns each failed result into a
 * SqliteError that carries SQLite's message and the SQL. A Statement keeps its Database's raw
 * handle, and run() or reset() let one prepared statement be used again with fresh bindings.
 */
#include "support/Sqlite.h"

#include "support/PrivateFile.h"

#include <sqlite3.h>

namespace vantorel {

Database::Database(const QString& path) {
    // A store this program creates is its owner's alone (SQLite gives its
    // journal the same mode). A file that cannot be made here is left to
    // the open below, which says why.
    if (!path.isEmpty() && path != QLatin1String(":memory:"))
        ensureOwnerOnlyFile(path);
    const QByteArray file = path.toUtf8();
    // sqlite3_open may return a connection even on failure. Its message is read before it is
    // closed, and db_ is cleared so the destructor does not close it a second time.
    const int rc = sqlite3_open(file.constData(), &db_);
    if (rc != SQLITE_OK) {
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("unknown error");
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(QStringLiteral("Failed to open database \"%1\" : %2").arg(path, message).toStdString());
    }
    // Another reader or a checkpoint may hold the file for a moment; a
    // store that stays locked this long is reported as a failure.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Database::~Database() {
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::exec(const QString& sql) {
    char* error = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQLite allocates the message in error, and it must be released with sqlite3_free. When no
    // message was given, the connection's last message is used.
    if (sqlite3_exec(db_, text.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
        sqlite3_free(error);
        throw SqliteError(QStringLiteral("%1 (statement: %2)").arg(message, sql).toStdString());
    }
}

bool Database::tableExists(const QString& name) {
    Statement st(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    st.bind(1, name);
    return st.step();
}

int Database::changes() const { return sqlite3_changes(db_); }

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

Statement::Statement(Database& db, const QString& sql) : db_(db.handle()), sql_(sql) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK)
        fail("prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail(const char* what) const {
    throw SqliteError(QStringLiteral("%1 (%2 of statement: %3)")
                          .arg(QString::fromUtf8(sqlite3_errmsg(db_)), QLatin1String(what), sql_)
                          .toStdString());
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because utf8 is destroyed on return.
Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& bytes) {
    if (sqlite3_bind_blob(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

// A row or the end is a normal result. Any other code, such as a store still busy after the
// timeout, throws.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail("step");
}

void Statement::run() {
    step();
    reset();
}

// Clearing the bindings means a parameter left unbound on the next use is NULL, not the old value.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

QString Statement::text(int column) const {
    // The length is read after the text so it counts that UTF-8 text's bytes. A SQL NULL gives a
    // null QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

QByteArray Statement::blob(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : QByteArray();
}

// Names are compared without regard to case; -1 when no column matches.
int Statement::columnIndex(const char* name) const {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i)
        if (qstricmp(sqlite3_column_name(stmt_, i), name) == 0)
            return i;
    return -1;
}

} // namespace vantorel
