/*
 * Keeps one export mark per store in a single-row table and counts records against it.
 * markExported creates the table when needed and only ever raises the mark, while mark and
 * unexportedCount treat a missing table as mark 0. A fresh or cleared store therefore counts every
 * record as unexported. Each function opens its own Database for the call.
 */
#include "export/ExportMark.h"

#include "support/Sqlite.h"

namespace vantorel {

namespace {
// CHECK(id = 1) limits the table to one row, which is the row the upsert in markExported targets.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS exportMark(id INTEGER PRIMARY KEY CHECK(id = 1), upto INTEGER)");

qint64 mark(Database& db) {
    if (!db.tableExists(QStringLiteral("exportMark")))
        return 0;
    Statement select(db, QStringLiteral("SELECT upto FROM exportMark WHERE id = 1"));
    // An empty table also reads as mark 0, the same as a missing table.
    return select.step() ? select.integer(0) : 0;
}
} // namespace

qint64 lastRecordId(const QString& storePath) {
    Database db(storePath);
    Statement select(db, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ditudata"));
    return select.step() ? select.integer(0) : 0;
}

void markExported(const QString& storePath, qint64 recordId) {
    Database db(storePath);
    db.exec(kCreate);
    Statement upsert(db, QStringLiteral("INSERT INTO exportMark(id, upto) VALUES(1, ?) "
                                        "ON CONFLICT(id) DO UPDATE SET upto = max(upto, excluded.upto)"));
    upsert.bind(1, std::int64_t(recordId));
    upsert.run();
}

qint64 unexportedCount(const QString& storePath) {
    Database db(storePath);
    const qint64 upto = mark(db);
    Statement select(db, QStringLiteral("SELECT count(*) FROM ditudata WHERE rowid > ?"));
    select.bind(1, std::int64_t(upto));
    return select.step() ? select.integer(0) : 0;
}

} // namespace vantorel
