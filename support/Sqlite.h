// A small RAII wrapper over the SQLite C API: a connection, prepared
// statements with bound parameters, and errors as exceptions that carry
// SQLite's message and the statement that failed.
//
// A Database and its Statements belong to the thread that opened them.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace vantorel {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement;

// How long a statement waits for a store another connection holds before it
// fails with "database is locked".
inline constexpr int kBusyTimeoutMs = 30000;

class Database {
public:
    // Opens (and creates when missing) the file. Fails with
    // "Failed to open database "<path>" : <message>".
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Executes statements that return no rows.
    void exec(const QString& sql);
    bool tableExists(const QString& name);
    int changes() const;
    std::int64_t lastInsertId() const;
    sqlite3* handle() const { return db_; }

    // Runs the function inside BEGIN/COMMIT; rolls back if it throws.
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

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindBlob(int index, const QByteArray& bytes);

    // Advances to the next row; false when done. Throws on error.
    bool step();
    // Steps a statement that returns no rows, then resets it for reuse.
    void run();
    void reset();

    QString text(int column) const;
    std::int64_t integer(int column) const;
    QByteArray blob(int column) const;
    int columnIndex(const char* name) const;

private:
    [[noreturn]] void fail(const char* what) const;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    QString sql_;
};

} // namespace vantorel
