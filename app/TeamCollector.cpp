// Team mode of vantorel-collect: connection and layout check, --status,
// --export-only from the shared table, and the collecting member's set-up
// around TeamRunner.
#include "app/TeamCollector.h"

#include "app/Assembly.h"
#include "app/Collector.h"
#include "app/CollectorOptions.h"
#include "app/Startup.h"
#include "app/TeamJobOutput.h"
#include "app/TeamRunner.h"
#include "app/BrowserHost.h"
#include "providers/ProviderTable.h"
#include "results/ResultModel.h"
#include "support/Sqlite.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tasks/StoreLock.h"
#include "tasks/TaskList.h"
#include "team/Pg.h"
#include "team/TeamJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QSysInfo>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

namespace {

// Writes one line as UTF-8 to standard error and flushes at once, so each message shows up even if
// the process ends right after. Team mode prints all its messages this way, including progress
// notes, not only errors.
void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// The same minimum as the window's start action asks of a Tencent key.
constexpr int kMinTencentKeyLength = 10;

// Keys of the local store's collector state used by team mode.
const QString kTeamJobKey = QStringLiteral("teamJob");
// Holds the id of the last local record sent to the team database. sendLeftovers resumes after it,
// and TeamRunner gets the same key through settings.sentKey.
const QString kTeamSentKey = QStringLiteral("teamSentThrough");
// Holds the newest record id known to be exported or sent. Records after it count as unexported
// when a run for another job wants to clear the store.
const QString kExportedThrough = QStringLiteral("exportedThrough");
// Cleared on joining a job (see below), so --resume finds no options of a team run to continue.
const QString kRunOptions = QStringLiteral("runOptions");

// The job's inputs, from the command line, as run control reads them.
class TeamInputs : public RunInputs {
public:
    // Keeps only a reference to the options, so a TeamInputs must not outlive them; in jobTasks
    // and collect the options live for the whole call.
    explicit TeamInputs(const CollectorOptions& o) : o_(o) {}
    QString cityMemoText() const override { return o_.cities.join(QLatin1Char('\n')); }
    QString keywordMemoText() const override { return o_.keywords.join(QLatin1Char('\n')); }
    bool countyLevel() const override { return o_.countyLevel; }
    int selectedProvider() const override { return o_.providerCode; }
    // Always returns an empty list, so the cities come only from cityMemoText, which is the --city
    // values joined one per line.
    QStringList selectedCities(bool) const override { return {}; }
    bool noLandline() const override { return o_.noLandline; }
    bool requireContact() const override { return o_.requireContact; }
    bool phoneDedup() const override { return o_.phoneDedup; }
    QString titleExcludeText() const override { return o_.excludeTitle; }
    QString addressExcludeText() const override { return o_.excludeAddress; }
    QString tencentKey() const override { return o_.tencentKey; }

private:
    const CollectorOptions& o_;
};

// Every call is a no-op. Progress of a team run reaches the user through printError in TeamRunner
// and collect instead.
class SilentView : public RunView {
public:
    void setStatusText(int, const QString&) override {}
    void setRunning(bool) override {}
    void showSettings() override {}
};

// SIGINT and SIGTERM reach the event loop through a pipe.
int teamSignalPipe[2] = {-1, -1};

// The handler does nothing but write one byte into the pipe, which wakes the notifier on the event
// loop; the Qt work happens there. A failed write is ignored because one byte already waiting is
// enough.
void onTeamStopSignal(int) {
    const char byte = 1;
    (void)!::write(teamSignalPipe[1], &byte, 1);
}

// If pipe2 fails, no handler is installed and SIGINT and SIGTERM keep their default action of
// ending the process. O_CLOEXEC keeps both descriptors out of any program this process starts.
void installTeamStopSignals(std::function<void()> stop) {
    if (::pipe2(teamSignalPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(teamSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    // The notifier is parented to the application object, so it lives until the application ends.
    // Disabling it after the first byte makes stop run once; a second signal then only writes into
    // the pipe and does not end the process.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, stop = std::move(stop)] {
        char byte;
        (void)!::read(teamSignalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        stop();
    });
    // Zero-initialised: no flags, and an empty mask, so no other signal is blocked while the
    // handler runs.
    struct sigaction action = {};
    action.sa_handler = onTeamStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// The job's tasks in the order a single collector works them: the first
// city and keyword as a whole, then every queued task.
bool jobTasks(const CollectorOptions& options, const ProviderTraits& traits, const QStringList& cityTable,
              QList<std::array<QString, 3>>* tasks, QString* error) {
    // The inputs are parsed exactly as a single run parses them, so a team job and a solo run with
    // the same options get the same tasks.
    TeamInputs inputs(options);
    TaskListBuilder builder;
    if (!builder.readInputs(inputs, traits, error))
        return false;
    const TaskExpansion expansion = builder.expand(traits, options.countyLevel, cityTable);
    // The current city and keyword become the first task, with an empty middle field.
    tasks->append({expansion.currentCity, QString(), expansion.currentKeyword});
    for (const QString& task : expansion.queued) {
        // Each queued string is split on kTaskSeparator into three fields. value() fills a missing
        // field with an empty string, so "A<sep>B" becomes {A, B, ""}.
        const QStringList parts = task.split(kTaskSeparator);
        tasks->append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return true;
}

// Sends records a killed or disconnected collector left in this folder's
// store for the same job. False when the database failed (printed).
bool sendLeftovers(DBconn& store, PgConnection& db, const TeamJob& job, qint64 collectorId) {
    // Resumes after the last id this store recorded as sent. If nothing lies after it, the
    // function returns without touching the database.
    qint64 sent = store.stateValue(kTeamSentKey).toLongLong();
    const qint64 waiting = store.recordsAfter(sent);
    if (waiting == 0)
        return true;
    TeamOutbox outbox(store.path());
    qint64 added = 0;
    for (;;) {
        // Batches are 500 records each. For example, with sent = 1200 and consecutive ids up to
        // 2300, the batches are 1201–1700, 1701–2200 and 2201–2300, and the next, empty batch ends
        // the loop.
        const TeamOutbox::Batch batch = outbox.after(sent, 500);
        if (batch.records.isEmpty())
            break;
        added += job.insertListings(db, collectorId, batch.records);
        sent = batch.lastId;
        // The sent mark is saved after each batch, so a run killed midway resends at most the one
        // batch it was inserting.
        store.setStateValue(kTeamSentKey, QString::number(sent));
    }
    printError(
        QStringLiteral("sent %1 records an earlier collector in this folder had not sent (%2 new to the job)")
            .arg(waiting)
            .arg(added));
    return true;
}

// The order is: check the arguments, prepare the city table and the job definition, lock and check
// the local store, create or join the job, send leftovers, clear the store, start the browser, run
// the event loop, then report and export. Database and store failures arrive as exceptions caught
// at the end.
int collect(CollectorOptions& options, std::unique_ptr<PgConnection> db) {
    // Covers both a provider code with no entry and an entry without a make function. The name is
    // printed as "?" when there is no entry.
    const ProviderEntry* provider = providerEntry(options.providerCode);
    if (!provider || !provider->make) {
        printError(QStringLiteral("vantorel-collect: --provider %1 is not supported yet (%2 has no provider)")
                       .arg(QLatin1String(provider ? provider->traits.name : "?"),
                            provider ? provider->traits.caption : QString()));
        return kCollectBadArguments;
    }
    const ProviderTraits& traits = provider->traits;
    // The key is counted after trimming, so padding with spaces does not reach the minimum.
    if (traits.needsTencentKey && options.tencentKey.trimmed().size() < kMinTencentKeyLength) {
        printError(
            QStringLiteral("vantorel-collect: the Tencent provider needs a key of at least 10 characters: "
                           "--tencent-key, --tencent-key-file FILE or the environment variable "
                           "VANTOREL_TENCENT_KEY"));
        return kCollectBadArguments;
    }
    const StartupEnvironment env = StartupEnvironment::fromProcess();
    const QString appDataDir = prepareAppDataDir(env.appDataVariable, env.fallbackBase);
    // The result is ignored. A missing table matters only to providers that expand districts, and
    // the read below reports it.
    copyCityTableIfMissing(appDataDir);

    QStringList cityTable;
    // For other providers the city table stays empty and is passed empty to jobTasks.
    if (traits.expandsDistricts) {
        const QString tablePath = QDir(appDataDir).filePath(QStringLiteral("cityarea.txt"));
        QString tableError;
        if (!readCityTable(tablePath, cityTable, &tableError)) {
            printError(QStringLiteral("vantorel-collect: the city table %1 cannot be used: %2")
                           .arg(QDir::toNativeSeparators(tablePath), tableError));
            return kCollectFailed;
        }
    }
    // The name, the options as JSON and the tasks form what createOrJoin creates or compares with
    // an existing job. A TeamRefusal from it is caught below as bad arguments.
    TeamJob::Definition definition;
    definition.name = options.team.job;
    definition.options = options.toJson();
    definition.phoneDedup = options.phoneDedup;
    QString error;
    if (!jobTasks(options, traits, cityTable, &definition.tasks, &error)) {
        printError(QStringLiteral("vantorel-collect: ") + error);
        return kCollectBadArguments;
    }

    // The local store: the buffer of what this collector accepted.
    const QString storePath = QDir::current().filePath(QStringLiteral("qmr.db"));
    QString lockError;
    // The lock is taken before the store is opened. It is declared outside the try block, so it is
    // released only after the DBconn inside has been destroyed.
    const std::unique_ptr<StoreLock> storeLock = StoreLock::acquire(storePath, &lockError);
    if (!storeLock) {
        printError(QStringLiteral("vantorel-collect: ") + lockError);
        return kCollectFailed;
    }
    try {
        DBconn store(storePath);
        store.initDB();
        // Joins the team server and the job name: server text S and job "shops" give "S|shops". A
        // store bound to that exact identity is treated as this job's own buffer.
        const QString identity = db->server() + QLatin1Char('|') + definition.name;
        const QString storedIdentity = store.stateValue(kTeamJobKey);
        // Records of another run that never reached a file or a job are not
        // thrown away without being asked.
        if (storedIdentity != identity) {
            // Counts the records after the exported mark. Example: a mark of 0 and 40 records left
            // by a solo run gives 40, which stops the run unless --fresh is given.
            const qint64 unexported = store.recordsAfter(store.stateValue(kExportedThrough).toLongLong());
            if (unexported > 0 && !options.fresh) {
                printError(
                    QStringLiteral("vantorel-collect: the store in %1 holds %2 records that were never "
                                   "exported%3; export them first (vantorel-collect --export-only --output "
                                   "FILE), or add --fresh to discard them")
                        .arg(QDir::toNativeSeparators(QDir::currentPath()))
                        .arg(unexported)
                        .arg(storedIdentity.isEmpty() ? QString()
                                                      : QStringLiteral(" (from the team job %1)")
                                                            .arg(storedIdentity.section('|', 1))));
                return kCollectBadArguments;
            }
        }
        bool created = false;
        const TeamJob job = TeamJob::createOrJoin(*db, definition, &created);
        printError(
            created
                ? QStringLiteral("created the job %1 with %2 tasks in the team database %3")
                      .arg(job.name())
                      .arg(definition.tasks.size())
                      .arg(db->server())
                : QStringLiteral("joined the job %1 in the team database %2").arg(job.name(), db->server()));

        // Registers this collector as "host:pid", the name that --status shows.
        const qint64 collectorId = job.registerCollector(
            *db, QStringLiteral("%1:%2").arg(QSysInfo::machineHostName()).arg(::getpid()));
        // Only records of the same job are sent. Records of another identity were either exported
        // or discarded on purpose with --fresh.
        if (storedIdentity == identity)
            sendLeftovers(store, *db, job, collectorId);
        // The store is emptied only after the leftovers are sent. The sent and exported marks go
        // back to 0 along with it.
        store.clearData();
        store.setStateValue(kTeamJobKey, identity);
        store.setStateValue(kTeamSentKey, QStringLiteral("0"));
        store.setStateValue(kExportedThrough, QStringLiteral("0"));
        // A later --resume has nothing of a team run to continue.
        store.setStateValue(kRunOptions, QString());

        // Chromium only for a service that drives pages, as in a single run.
        BrowserHost browsers;
        if (provider->traits.usesBrowser) {
            QString browserError;
            // Waits up to 60000 ms for the browser to start. The host's note is printed whether or
            // not the start succeeds.
            const bool started =
                browsers.ensureStarted(provider->traits.endsWithSecondaryLane, 60000, &browserError);
            if (!browsers.note().isEmpty())
                printError(browsers.note());
            if (!started) {
                // Before leaving, a heartbeat with true is sent for this collector, since it will
                // claim no tasks.
                TeamJob::heartbeat(*db, collectorId, true);
                printError(QStringLiteral("vantorel-collect: the browser could not start: ") + browserError);
                return kCollectNoBrowser;
            }
        }
        ResultModel model;
        TeamInputs inputs(options);
        SilentView view;
        // The same run machinery as a single run, built on the local store, with a view that shows
        // nothing.
        Assembly parts(browsers, store, inputs, view, model, appDataDir);
        parts.intake().clearResults();
        parts.control().setTickScale(options.tickScale);

        TeamRunner::Settings settings;
        settings.conninfo = options.team.uri;
        settings.leaseSeconds = options.team.leaseSeconds;
        settings.sentKey = kTeamSentKey;
        // The runner takes ownership of the connection, so db is null from here on. Later database
        // work goes through runner.connection().
        TeamRunner runner(std::move(db), job, collectorId, settings, parts.control(), store, &printError);
        // finished ends QCoreApplication::exec below, which continues the function. A stop signal
        // reaches the runner through runner.stop().
        QObject::connect(&runner, &TeamRunner::finished, [] { QCoreApplication::exit(0); });
        installTeamStopSignals([&runner] { runner.stop(); });
        runner.start();
        QCoreApplication::exec();

        printError(
            QStringLiteral(
                "this collector marked %1 tasks of the job %2 and sent %3 listings (%4 new to the job)")
                .arg(runner.tasksMarked())
                .arg(job.name())
                .arg(runner.listingsSent())
                .arg(runner.listingsNew()));
        QStringList outcomes;
        // Each outcome is printed as its count (the map value) followed by its key, joined with
        // commas.
        for (auto it = runner.outcomes().cbegin(); it != runner.outcomes().cend(); ++it)
            outcomes << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        if (!outcomes.isEmpty())
            printError(QStringLiteral("tasks: ") + outcomes.join(QStringLiteral(", ")));
        // When records are unsent, the exported mark stays at 0. A later start of the same job in
        // this folder then sends them, and a start of any other job refuses to clear them without
        // --fresh.
        const qint64 unsent = runner.unsentRecords();
        if (unsent > 0)
            printError(
                QStringLiteral("vantorel-collect: %1 records could not be sent to the team database; they "
                               "stay in the store in %2 and are sent when a collector of the job %3 starts "
                               "there again")
                    .arg(unsent)
                    .arg(QDir::toNativeSeparators(QDir::currentPath()), job.name()));
        else
            store.setStateValue(kExportedThrough, QString::number(store.newestRecordId()));

        int exitCode = kCollectOk;
        switch (runner.end()) {
        case TeamRunner::End::Done:
            // A finished run counts as a failure only when the provider reports service answers,
            // at least one task was marked, and none was answered.
            if (traits.reportsServiceAnswers && runner.tasksMarked() > 0 && !runner.anyAnswered()) {
                printError(QStringLiteral("vantorel-collect: no task was answered by the service"));
                exitCode = kCollectNoAnswer;
            }
            break;
        case TeamRunner::End::Stopped:
            exitCode = kCollectInterrupted;
            break;
        case TeamRunner::End::BrowserLost:
            exitCode = kCollectNoBrowser;
            break;
        case TeamRunner::End::StoreFailed:
        case TeamRunner::End::DatabaseFailed:
            exitCode = kCollectFailed;
            break;
        }
        // The whole job is exported, including listings from other machines, through the runner's
        // connection, which can be null once the database is lost.
        if (!options.output.isEmpty()) {
            // The whole job as far as it has got, from whichever machines.
            if (!runner.connection()) {
                printError(
                    QStringLiteral("vantorel-collect: %1 not written: the team database cannot be reached")
                        .arg(options.output));
                if (exitCode == kCollectOk)
                    exitCode = kCollectFailed;
            } else {
                const int exported = exportTeamJob(*runner.connection(), job, options);
                // An export failure replaces only a successful exit code; an earlier failure code
                // is kept.
                if (exported != kCollectOk && exitCode == kCollectOk)
                    exitCode = exported;
            }
        }
        return exitCode;
    } catch (const TeamRefusal& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectBadArguments;
    } catch (const PgError& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectFailed;
    } catch (const SqliteError& e) {
        printError(QStringLiteral("vantorel-collect: ") + QString::fromUtf8(e.what()));
        return kCollectFailed;
    }
}

} // namespace

// Connects to the team database and prepares its schema before doing anything else. Here a refusal
// is reported as a failure, unlike the refusals caught later.
int runTeamCollector(CollectorOptions options) {
    std::unique_ptr<PgConnection> db;
    try {
        db = std::make_unique<PgConnection>(options.team.uri);
        prepareTeamSchema(*db);
    } catch (const PgError& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectFailed;
    } catch (const TeamRefusal& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectFailed;
    }
    // Without --status or --export-only, this member collects.
    if (!options.team.status && !options.exportOnly)
        return collect(options, std::move(db));
    try {
        const TeamJob job = TeamJob::open(*db, options.team.job);
        // When both are given, --status wins and nothing is exported.
        if (options.team.status) {
            printTeamStatus(job, job.status(*db, options.team.leaseSeconds), options.team.leaseSeconds);
            return kCollectOk;
        }
        return exportTeamJob(*db, job, options);
    } catch (const TeamRefusal& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectBadArguments;
    } catch (const PgError& e) {
        printError(QStringLiteral("vantorel-collect: ") + e.message());
        return kCollectFailed;
    }
}

} // namespace vantorel
