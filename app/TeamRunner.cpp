// The team collector's loop: claim, run, renew, send, mark; reconnect with
// back-off when the database goes away.
#include "app/TeamRunner.h"

#include "support/Sqlite.h"
#include "tasks/DBconn.h"
#include "tasks/TaskList.h"
#include "tasks/TaskOutcome.h"

#include <algorithm>

namespace vantorel {

namespace {
// Records per insert. flush(true) keeps taking batches of this size until the outbox returns an
// empty one.
constexpr int kBatchSize = 500;
// While a task runs, accepted records are sent at most this often (milliseconds).
constexpr int kFlushEveryMs = 2000;
// The back-off after a failed connect runs 500, 1000, 2000 … 16000 ms, then stays at the 30000 ms
// cap because 32000 exceeds it.
constexpr int kFirstBackoffMs = 500;
constexpr int kMaxBackoffMs = 30000;
// How long a stopping collector keeps trying to reach a lost database
// before it leaves its unsent records in the local store.
constexpr int kStopGraceMs = 15000;
} // namespace

TeamRunner::TeamRunner(std::unique_ptr<PgConnection> db, TeamJob job, qint64 collectorId, Settings settings,
                       RunControl& control, DBconn& store, std::function<void(const QString&)> print,
                       QObject* parent)
    : QObject(parent), db_(std::move(db)), job_(std::move(job)), collectorId_(collectorId),
      settings_(std::move(settings)), control_(control), store_(store), outbox_(store.path()),
      print_(std::move(print)) {
    // Resumes from the sent mark kept in the local store, so records sent by an earlier loop in
    // this store are not sent again.
    sentThrough_ = store_.stateValue(settings_.sentKey).toLongLong();
    // The 100 ms timer drives the phase machine. The zero-delay single shots elsewhere make a
    // phase change take effect without waiting for the next beat.
    pump_.setInterval(100);
    connect(&pump_, &QTimer::timeout, this, &TeamRunner::pump);
    connect(&control_, &RunControl::runStopped, this, &TeamRunner::onRunStopped);
    // A run failure is only recorded here. pump turns it into Leaving from Claiming or Ending.
    connect(&control_, &RunControl::runFailed, this,
            [this](RunFailure kind, const QString&) { failure_ = kind; });
}

void TeamRunner::start() {
    sinceHeartbeat_.start();
    pump_.start();
    QTimer::singleShot(0, this, &TeamRunner::pump);
}

void TeamRunner::stop() {
    // A second stop, or a stop after the loop ended, changes nothing.
    if (stopRequested_ || phase_ == Phase::Over)
        return;
    stopRequested_ = true;
    // Starts the grace period that Ending and Leaving measure against kStopGraceMs.
    stopClock_.start();
    // The task in hand ends as stopped and is given back in the Ending phase.
    if (control_.isRunning())
        control_.stopBtnClick();
    QTimer::singleShot(0, this, &TeamRunner::pump);
}

qint64 TeamRunner::unsentRecords() {
    try {
        return store_.recordsAfter(sentThrough_);
    } catch (const SqliteError&) {
        // -1 tells the caller the local store could not be read, as distinct from zero unsent
        // records.
        return -1;
    }
}

bool TeamRunner::ensureConnected() {
    if (db_ && db_->isOk())
        return true;
    // A connection that reports not ok is dropped, so connection() returns null during an outage.
    db_.reset();
    // The first attempt goes through at once because sinceAttempt_ is still invalid. Later
    // attempts wait until backoffMs_ has passed since the previous one.
    if (sinceAttempt_.isValid() && sinceAttempt_.elapsed() < backoffMs_)
        return false;
    sinceAttempt_.start();
    try {
        db_ = std::make_unique<PgConnection>(settings_.conninfo);
    } catch (const PgError& e) {
        backoffMs_ = backoffMs_ ? std::min(backoffMs_ * 2, kMaxBackoffMs) : kFirstBackoffMs;
        // lostReported_ limits the printing to one line per outage, however many attempts fail.
        if (!lostReported_)
            print_(QStringLiteral("vantorel-collect: %1; trying again").arg(e.message()));
        lostReported_ = true;
        return false;
    }
    // A successful connect resets the back-off, so the next outage starts again at 500 ms.
    backoffMs_ = 0;
    if (lostReported_)
        print_(QStringLiteral("reconnected to the team database %1").arg(db_->server()));
    lostReported_ = false;
    return true;
}

bool TeamRunner::guarded(const std::function<void()>& step) {
    // With no connection the step is not run. The caller waits for ensureConnected to restore one.
    if (!db_)
        return false;
    try {
        step();
        return true;
    } catch (const PgError& e) {
        if (e.connectionLost()) {
            if (!lostReported_)
                print_(QStringLiteral("vantorel-collect: %1; reconnecting").arg(e.message()));
            lostReported_ = true;
            db_.reset();
            sinceAttempt_.start();
            // Starting the clock with 500 ms delays the first reconnect by half a second.
            // ensureConnected then doubles the delay on each failure.
            backoffMs_ = kFirstBackoffMs;
            return false;
        }
        // A statement the server refuses will be refused again: the loop
        // ends, and what was not sent stays in the local store.
        print_(QStringLiteral("vantorel-collect: ") + e.message());
        finishLoop(End::DatabaseFailed);
        return false;
    }
}

bool TeamRunner::flush(bool all) {
    for (;;) {
        TeamOutbox::Batch batch;
        try {
            batch = outbox_.after(sentThrough_, kBatchSize);
        } catch (const SqliteError& e) {
            print_(QStringLiteral("vantorel-collect: the local store: ") + QString::fromUtf8(e.what()));
            finishLoop(End::StoreFailed);
            return false;
        }
        if (batch.records.isEmpty())
            return true;
        qint64 added = 0;
        // On a lost connection sentThrough_ stays put, so the same batch is taken again on the
        // next flush.
        if (!guarded([&] { added = job_.insertListings(*db_, collectorId_, batch.records); }))
            return false;
        sent_ += batch.records.size();
        new_ += added;
        // The mark advances only after the shared table accepted the batch.
        sentThrough_ = batch.lastId;
        try {
            // Lost before this is written, the batch is sent again next
            // time; the shared table keeps one copy.
            store_.setStateValue(settings_.sentKey, QString::number(sentThrough_));
        } catch (const SqliteError& e) {
            print_(QStringLiteral("vantorel-collect: the local store: ") + QString::fromUtf8(e.what()));
            finishLoop(End::StoreFailed);
            return false;
        }
        if (!all)
            return true;
    }
}

void TeamRunner::claimNext() {
    // The idle poll interval is a quarter of the lease, clamped. For example, 60 s gives 15000,
    // clamped to 2000; 4 s gives 1000; 0 gives 200.
    const int pollMs = std::clamp(settings_.leaseSeconds * 1000 / 4, 200, 2000);
    if (idleSince_.isValid() && idleSince_.elapsed() < pollMs)
        return;
    std::optional<TeamTask> task;
    qint64 open = 0;
    // Claim and count run in one guarded step. The count of unfinished tasks is only asked for
    // when nothing could be claimed.
    if (!guarded([&] {
            task = job_.claim(*db_, collectorId_, settings_.leaseSeconds);
            if (!task)
                open = job_.unfinished(*db_);
        }))
        return;
    if (!task) {
        // No unfinished task is left anywhere, so the job is done. Leaving then ends the loop with
        // Done.
        if (open == 0) {
            phase_ = Phase::Leaving;
            return;
        }
        // Tasks other collectors hold: wait, in case one of them dies and
        // its lease runs out.
        if (!idleSince_.isValid())
            print_(QStringLiteral("waiting: %1 tasks are held by other collectors").arg(open));
        idleSince_.start();
        // While idle, the collector announces itself every third of a lease. Renewals in Working
        // restart this same clock.
        if (sinceHeartbeat_.elapsed() >= settings_.leaseSeconds * 1000 / 3) {
            guarded([&] { TeamJob::heartbeat(*db_, collectorId_); });
            sinceHeartbeat_.start();
        }
        return;
    }
    // Per-task state is reset. The outcome stays Stopped until the run's ledger reports otherwise.
    idleSince_.invalidate();
    task_ = task;
    releaseTask_ = false;
    taskOutcome_ = outcomeName(TaskOutcome::Stopped);
    taskDetail_.clear();
    print_(QStringLiteral("task %1: %2 %3 %4%5")
               .arg(task->id)
               .arg(task->city, task->district, task->keyword)
               .arg(task->attempt > 1 ? QStringLiteral(" (claimed again: an earlier lease ran out)")
                                      : QString()));
    try {
        // The local queue holds nothing: the run ends with this one task.
        store_.clearKeyword();
    } catch (const SqliteError& e) {
        print_(QStringLiteral("vantorel-collect: the local store: ") + QString::fromUtf8(e.what()));
        // The task is given back. The recorded failure sends Ending on to Leaving, which ends with
        // StoreFailed.
        releaseTask_ = true;
        failure_ = RunFailure::Store;
        phase_ = Phase::Ending;
        return;
    }
    phase_ = Phase::Working;
    sinceRenew_.start();
    sinceFlush_.start();
    // A run that cannot start takes the same path as a store failure.
    if (!control_.resumeRun(districtTask(task->city, task->district, task->keyword))) {
        // The provider cannot run (its message has been printed).
        releaseTask_ = true;
        failure_ = RunFailure::Store;
        phase_ = Phase::Ending;
    }
}

void TeamRunner::onRunStopped() {
    // Ignores a stop that does not belong to a task this loop started and is still running.
    if (!task_ || phase_ != Phase::Working)
        return;
    const TaskLedger& ledger = control_.ledger();
    anyAnswered_ |= ledger.anyAnswered();
    if (!ledger.closed().isEmpty()) {
        const TaskReport& report = ledger.closed().last();
        taskOutcome_ = outcomeName(report.outcome);
        taskDetail_ = report.detail;
        // Only a stopped run or a lost browser gives the task back for another attempt. Any other
        // outcome is marked with its name and detail.
        releaseTask_ = report.outcome == TaskOutcome::Stopped || report.outcome == TaskOutcome::BrowserGone;
    } else {
        // A run that closed no task report is given back.
        releaseTask_ = true;
    }
    phase_ = Phase::Ending;
    QTimer::singleShot(0, this, &TeamRunner::pump);
}

void TeamRunner::pump() {
    // A call made while a pump is already in progress returns at once, so the phases never run
    // nested.
    if (busy_ || phase_ == Phase::Over)
        return;
    busy_ = true;
    switch (phase_) {
    case Phase::Claiming:
        // After a stop or a failure, no further task is claimed.
        if (stopRequested_ || failure_) {
            phase_ = Phase::Leaving;
            break;
        }
        if (ensureConnected())
            claimNext();
        break;
    case Phase::Working:
        // The task goes on without the database; the lease is renewed and
        // the records sent once it is back.
        if (!ensureConnected())
            break;
        // Renewing every third of the lease (20 s for 60 s) leaves time for a later renewal before
        // the lease expires.
        if (sinceRenew_.elapsed() >= settings_.leaseSeconds * 1000 / 3) {
            bool held = true;
            if (guarded(
                    [&] { held = TeamJob::renew(*db_, task_->id, collectorId_, settings_.leaseSeconds); })) {
                sinceRenew_.start();
                sinceHeartbeat_.start();
                if (!held)
                    print_(QStringLiteral(
                               "task %1: its lease ran out and another collector claimed it; "
                               "finishing it anyway (the shared table keeps one copy of each listing)")
                               .arg(task_->id));
            }
        }
        // The phase check matters because a refused renewal can already have ended the loop.
        if (phase_ == Phase::Working && sinceFlush_.elapsed() >= kFlushEveryMs) {
            flush(true);
            sinceFlush_.start();
        }
        break;
    case Phase::Ending:
        if (!ensureConnected()) {
            // Without a database, a stopping collector gives up on the task after the grace
            // period. Leaving, finding the period already spent, ends the loop on its next pump.
            if (stopRequested_ && stopClock_.elapsed() > kStopGraceMs)
                phase_ = Phase::Leaving;
            break;
        }
        // The records first: a task is only marked once its listings are
        // in the shared table.
        if (!flush(true))
            break;
        if (task_) {
            const TeamTask task = *task_;
            // A stop or a failure gives the task back even when the run reported a finished
            // outcome.
            const bool release = releaseTask_ || stopRequested_ || failure_;
            if (!guarded([&] {
                    if (release)
                        TeamJob::release(*db_, task.id, collectorId_);
                    else
                        TeamJob::finish(*db_, task.id, collectorId_, taskOutcome_, taskDetail_);
                }))
                break;
            // Only tasks marked finished are counted. Given-back tasks are not.
            if (!release) {
                ++tasksMarked_;
                ++outcomes_[taskOutcome_];
            }
            task_.reset();
        }
        // The phase may already be Over if the shared table refused the statement.
        if (phase_ == Phase::Ending) {
            phase_ = stopRequested_ || failure_ ? Phase::Leaving : Phase::Claiming;
            // The next task is claimed at once, not on the next beat.
            QTimer::singleShot(0, this, &TeamRunner::pump);
        }
        break;
    case Phase::Leaving: {
        // A stop outranks a failure. A browser failure maps to BrowserLost and every other failure
        // to StoreFailed. Otherwise the job ran out of tasks and the end is Done.
        const End end = stopRequested_ ? End::Stopped
                        : failure_ ? (*failure_ == RunFailure::Browser ? End::BrowserLost : End::StoreFailed)
                                   : End::Done;
        // When leaving without a stop, the grace clock starts here, so the final send is bounded
        // as well.
        if (!stopClock_.isValid())
            stopClock_.start();
        // The loop ends cleanly once every record is sent and the final heartbeat with true has
        // gone through.
        if (ensureConnected() && flush(true) &&
            guarded([&] { TeamJob::heartbeat(*db_, collectorId_, true); })) {
            finishLoop(end);
            break;
        }
        // flush or guarded may already have ended the loop with a failure of its own.
        if (phase_ != Phase::Over && stopClock_.elapsed() > kStopGraceMs)
            finishLoop(end);
        break;
    }
    case Phase::Over:
        break;
    }
    busy_ = false;
}

void TeamRunner::finishLoop(End end) {
    // The end is recorded once and finished() is emitted once, whichever path comes first.
    if (phase_ == Phase::Over)
        return;
    end_ = end;
    phase_ = Phase::Over;
    pump_.stop();
    // A run still going when the loop ends is stopped.
    if (control_.isRunning())
        control_.stopBtnClick();
    emit finished();
}

} // namespace vantorel
