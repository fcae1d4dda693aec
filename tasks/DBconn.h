// The local store qmr.db: the task queue of a collection run (keywordMeta)
// and every accepted record (ditudata). The store keeps no connection open:
// each operation opens the file, does its work and closes it again, so the
// file is always consistent on disk between operations.
//
// Main thread only. Errors are thrown as SqliteError and are not caught here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vantorel {

class DBconn {
public:
    // path: the store file (by default qmr.db in the executable's folder).
    explicit DBconn(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return path_; }

    // Creates the tables that are missing; existing tables and rows are kept.
    // A table that exists with another layout (a column the program needs is
    // missing) is refused with SqliteError before anything is written.
    void initDB();
    // Empties the task queue.
    void clearKeyword();
    // Empties the records, the task queue, the run report and the export mark.
    void clearData();
    // Queues the task strings in list order, exactly as given, all in one
    // transaction.
    void addKeyword(int providerCode, const QStringList& tasks);
    // Claims the lowest waiting task: {task string, provider code}; {"0"} when
    // nothing waits; nothing when the row vanished between read and update.
    std::optional<QStringList> peakOneKeyword();
    // peakOneKeyword, retried while it yields nothing (at most 1002 calls).
    // A two-item list, or nothing when no task waits.
    std::optional<QStringList> peekKeywordWithRetry();

    // How many tasks are waiting (for progress reports), and which.
    int waitingCount();
    QStringList waitingTasks();
    // Tasks claimed from the queue (started by one lane or another), in
    // queue order, and putting claimed tasks back to waiting so that the
    // next claims take them again, lowest id first. Returns how many rows
    // went back.
    QStringList claimedTasks();
    int requeueClaimed(const QStringList& tasks);

    // Values the collector keeps between its runs (the options of the last
    // run, the task it was on, how far the records were exported), in a
    // table of their own; empty when never set.
    QString stateValue(const QString& key);
    void setStateValue(const QString& key, const QString& value);
    // The id of the newest record (0 when there is none), and how many
    // records have an id above the given one.
    qint64 newestRecordId();
    qint64 recordsAfter(qint64 id);

    // The run report: one row per task of the runs since the results were
    // last cleared, keyed by the run's start and the task's serial. A row
    // written again replaces the earlier one.
    struct TaskRow {
        QString run;  // the run's start, "yyyy-MM-dd hh:mm:ss"
        qint64 serial = 0;
        QString provider, city, district, keyword, started, ended;
        int requests = 0, received = 0, accepted = 0;
        QString outcome;  // the outcome's name ("finished", "refused", ...)
        QString detail;
    };
    void saveTaskRow(const TaskRow& row);
    // Many rows in one transaction: all are written or none.
    void saveTaskRows(const QList<TaskRow>& rows);
    QList<TaskRow> taskRows();

private:
    QString path_;
};

} // namespace vantorel
