// Persistence of accepted records in the store file's ditudata table, so
// that nothing accepted is lost when the grid is emptied at its row bound or
// the process dies. Each record is committed on its own as it is accepted;
// the connection runs in write-ahead-log mode, so a commit is one append to
// the log and a process killed at any moment (SIGKILL included) keeps every
// record whose insert returned.
//
// The table is created by DBconn::initDB(), which must have run on the file
// first. Unlike DBconn, the store keeps its connection open for its whole
// life: opening the file for every record would cost more than the insert.
//
// Main thread only (the connection belongs to the thread that opened it).
// Errors are thrown as SqliteError.
#pragma once

#include "results/StoredRecord.h"

#include <QString>
#include <functional>
#include <memory>

namespace vantorel {

class Database;
class Statement;

class RecordStore {
public:
    // Opens the store file. Throws SqliteError when it cannot be opened or
    // has no ditudata table.
    explicit RecordStore(const QString& path);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    const QString& path() const { return path_; }

    // Appends one record and commits it. On failure nothing is written.
    void insert(const StoredRecord& record);
    // Deletes every record.
    void clear();
    // Number of records held.
    qint64 count() const;
    // Calls visit for every record in the order of acceptance. Reads through
    // a connection of its own, so the store may be used while it runs.
    void forEachRecord(const std::function<void(const StoredRecord&)>& visit) const;

    // The same, for a store file given by path (for exporting without a
    // store object at hand).
    static void forEachRecord(const QString& path, const std::function<void(const StoredRecord&)>& visit);
    static qint64 count(const QString& path);

private:
    QString path_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Statement> insert_;
};

} // namespace vantorel
