// One collection job shared by many collectors through a PostgreSQL
// database: its tables, the job's creation or joining, task claims with
// leases, the shared listings and the job's progress.
//
// Tables (all named vantorel_*): vantorel_schema holds the layout's version;
// vantorel_jobs one row per job with its options; vantorel_tasks one row per
// city × district × keyword task with its state (waiting, claimed, done), the
// collector holding it and the lease's end; vantorel_collectors one row per
// collector process with its heartbeat; vantorel_listings the accepted
// listings, unique per job by the hash of their de-duplication key, so that
// a listing sent twice (by two machines, or again after a lost connection)
// is stored once.
//
// Claims take the lowest task that waits or whose lease has run out, with
// SELECT ... FOR UPDATE SKIP LOCKED, so concurrent claimers never wait on
// each other and never get the same task.
//
// Every call runs on the caller's thread over the given connection and
// throws PgError when the database fails or refuses; TeamRefusal when the
// database or the job is not one this collector may use.
#pragma once

#include "results/StoredRecord.h"
#include "team/Pg.h"
#include "team/TeamSchema.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

// One task of a job, as claimed.
struct TeamTask {
    qint64 id = 0;
    QString city, district, keyword;
    int attempt = 0; // 1 for the first claim, more when a lease ran out before
};

// The job's progress for --status.
struct TeamStatus {
    qint64 waiting = 0, claimed = 0, expired = 0, done = 0;
    QList<QPair<QString, qint64>> outcomes; // done tasks by outcome name
    qint64 listings = 0;
    struct Collector {
        QString name;
        qint64 heartbeatAgeSeconds = 0;
        bool ended = false;
        qint64 tasksDone = 0, listingsSent = 0;
        QString task; // the task it holds, "city district keyword", or empty
    };
    QList<Collector> collectors;
};

// The de-duplication key of a record as the shared table compares it.
// Title-address-phone mode: title, address, mobiles and landline. Phone
// mode: mobiles and landline when both are present, else the one present,
// else all four fields.
QString teamDedupKey(const StoredRecord& record, bool phoneMode);

class TeamJob {
public:
    struct Definition {
        QString name;
        QJsonObject options; // what must match for a collector to join
        bool phoneDedup = false;
        // The tasks in the order a single collector would work them:
        // city, district (empty for a whole city), keyword.
        QList<std::array<QString, 3>> tasks;
    };

    // Creates the job and queues its tasks, or joins the job of that name
    // when its options equal the definition's. TeamRefusal naming the first
    // option that differs otherwise.
    static TeamJob createOrJoin(PgConnection& db, const Definition& definition, bool* created = nullptr);
    // The existing job of that name; TeamRefusal when there is none.
    static TeamJob open(PgConnection& db, const QString& name);

    qint64 id() const { return id_; }
    const QString& name() const { return name_; }
    const QJsonObject& options() const { return options_; }
    bool phoneDedup() const;

    // A collector joins: its row, with a first heartbeat. Returns its id.
    qint64 registerCollector(PgConnection& db, const QString& collectorName) const;
    // The collector is alive (ended: it has left the job).
    static void heartbeat(PgConnection& db, qint64 collectorId, bool ended = false);

    // Claims the lowest task that waits or whose lease has run out, with a
    // lease of leaseSeconds. Nothing when no task is free.
    std::optional<TeamTask> claim(PgConnection& db, qint64 collectorId, int leaseSeconds) const;
    // Extends the lease of a task the collector holds; false when it no
    // longer holds it (its lease ran out and another collector claimed it,
    // or it is done).
    static bool renew(PgConnection& db, qint64 taskId, qint64 collectorId, int leaseSeconds);
    // Marks the task done with its outcome ("finished", "no results", ...),
    // whoever holds it now: its listings have reached the shared table.
    static void finish(PgConnection& db, qint64 taskId, qint64 collectorId, const QString& outcome,
                       const QString& detail);
    // Gives a claimed task back to the queue (the collector is stopping).
    static void release(PgConnection& db, qint64 taskId, qint64 collectorId);
    // Tasks not done yet (waiting or claimed, leases run out or not).
    qint64 unfinished(PgConnection& db) const;

    // Stores the records in one statement; a record whose key the job
    // already holds is skipped. Returns how many were new.
    qint64 insertListings(PgConnection& db, qint64 collectorId, const QList<StoredRecord>& records) const;
    qint64 listingCount(PgConnection& db) const;
    // Calls visit for every listing in the order stored, reading through a
    // cursor a thousand rows at a time (bounded memory).
    void forEachListing(PgConnection& db, const std::function<void(const StoredRecord&)>& visit) const;

    TeamStatus status(PgConnection& db, int leaseSeconds) const;

private:
    TeamJob(qint64 id, QString name, QJsonObject options)
        : id_(id), name_(std::move(name)), options_(std::move(options)) {}
    qint64 id_;
    QString name_;
    QJsonObject options_;
};

} // namespace vantorel
