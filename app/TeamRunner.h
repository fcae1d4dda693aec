// The work loop of a team collector: claims one task of the shared job at a
// time, runs it on run control as a one-task run, renews the task's lease
// while it runs, sends the accepted records from the local store to the
// shared table in batches, and marks the task's outcome once its records are
// there. A lost database connection is retried with back-off (0.5 s doubling
// to 30 s) while the task in hand goes on; nothing is marked or claimed until
// the connection is back, and nothing accepted is lost meanwhile (it waits in
// the local store).
//
// Stopping (SIGINT, SIGTERM): the run is stopped, its task is given back to
// the queue, the records are sent, and the loop ends.
//
// Main thread only; every database call blocks it for one round trip.
#pragma once

#include "app/RunControl.h"
#include "team/Pg.h"
#include "team/TeamJob.h"
#include "team/TeamOutbox.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class DBconn;

class TeamRunner : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString conninfo;
        int leaseSeconds = 60;
        QString collectorName;
        // Where the store keeps how far its records were sent.
        QString sentKey;
    };
    // How the loop ended.
    enum class End { Done, Stopped, BrowserLost, StoreFailed, DatabaseFailed };

    // db: a connection already open on the job's database (the loop
    // reconnects with settings.conninfo when it is lost).
    TeamRunner(std::unique_ptr<PgConnection> db, TeamJob job, qint64 collectorId, Settings settings,
               RunControl& control, DBconn& store, std::function<void(const QString&)> print,
               QObject* parent = nullptr);

    // Starts the loop; finished() is emitted once when it ends.
    void start();
    // Stops the run in hand and leaves the job (from the signal handler's
    // queued call). Records not sent within the grace period stay in the
    // local store for the next collector started in this folder.
    void stop();

    End end() const { return end_; }
    // Tasks this collector marked, and whether the service answered any.
    int tasksMarked() const { return tasksMarked_; }
    bool anyAnswered() const { return anyAnswered_; }
    qint64 listingsSent() const { return sent_; }
    // The tasks this collector marked, by outcome name.
    const QMap<QString, int>& outcomes() const { return outcomes_; }
    qint64 listingsNew() const { return new_; }
    // Records accepted here but not in the shared table (0 after a clean end).
    qint64 unsentRecords();
    // The open connection, or null while it is lost.
    PgConnection* connection() { return db_.get(); }

signals:
    void finished();

private:
    enum class Phase { Claiming, Working, Ending, Leaving, Over };

    void pump();
    void onRunStopped();
    // Runs a database step; false when the connection was lost (a reconnect
    // is scheduled). A refused statement ends the loop with DatabaseFailed.
    bool guarded(const std::function<void()>& step);
    bool ensureConnected();
    // Sends unsent records, all of them or one batch; false when the
    // connection was lost on the way.
    bool flush(bool all);
    void claimNext();
    void finishLoop(End end);

    std::unique_ptr<PgConnection> db_;
    TeamJob job_;
    qint64 collectorId_;
    Settings settings_;
    RunControl& control_;
    DBconn& store_;
    TeamOutbox outbox_;
    std::function<void(const QString&)> print_;

    QTimer pump_;
    Phase phase_ = Phase::Claiming;
    bool busy_ = false;
    bool stopRequested_ = false;
    std::optional<RunFailure> failure_;
    End end_ = End::Done;

    std::optional<TeamTask> task_;
    QString taskOutcome_;
    QString taskDetail_;
    bool releaseTask_ = false;
    QElapsedTimer sinceRenew_;
    QElapsedTimer sinceFlush_;
    QElapsedTimer sinceHeartbeat_;
    QElapsedTimer idleSince_;
    QElapsedTimer stopClock_;

    qint64 sentThrough_ = 0;
    qint64 sent_ = 0;
    qint64 new_ = 0;
    int tasksMarked_ = 0;
    QMap<QString, int> outcomes_;
    bool anyAnswered_ = false;

    // Reconnection back-off.
    QElapsedTimer sinceAttempt_;
    int backoffMs_ = 0;
    bool lostReported_ = false;
};

} // namespace vantorel
