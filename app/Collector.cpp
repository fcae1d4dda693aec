#include "app/Collector.h"

#include "app/Assembly.h"
#include "app/CollectorOptions.h"
#include "app/HealthCheckCommand.h"
#include "app/RunEnding.h"
#include "app/Startup.h"
#include "app/TeamCollector.h"
#include "app/BrowserHost.h"
#include "export/CsvWriter.h"
#include "export/Exporter.h"
#include "providers/ProviderTable.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "support/NetworkErrorText.h"
#include "support/Sqlite.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tasks/TaskList.h"
#include "engine/TaskLedger.h"
#include "tasks/StoreLock.h"
#include "tasks/ResumePlan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSocketNotifier>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

namespace {

void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// The run's inputs, from the command line. The cities and keywords become
// the memo texts, one per line, exactly as if typed.
class CollectorInputs : public RunInputs {
public:
    explicit CollectorInputs(const CollectorOptions& o) : o_(o) {}
    QString cityMemoText() const override { return o_.cities.join(QLatin1Char('\n')); }
    QString keywordMemoText() const override { return o_.keywords.join(QLatin1Char('\n')); }
    bool countyLevel() const override { return o_.countyLevel; }
    int selectedProvider() const override { return o_.providerCode; }
    QStringList selectedCities(bool) const override { return {}; }
    bool noLandline() const override { return o_.noLandline; }
    bool requireContact() const override { return o_.requireContact; }
    bool phoneDedup() const override { return o_.phoneDedup; }
    QString titleExcludeText() const override { return o_.excludeTitle; }
    QString addressExcludeText() const override { return o_.excludeAddress; }
    QString tencentKey() const override { return o_.tencentKey; }
    QString gaodeKey() const override { return o_.gaodeKey; }
    QString gaodeSecurityCode() const override { return o_.gaodeSecurityCode; }

private:
    const CollectorOptions& o_;
};

// The collector shows no status bar; what it prints comes from ProgressLine.
class CollectorView : public RunView {
public:
    bool settingsRequested = false;
    void setStatusText(int, const QString&) override {}
    void setRunning(bool) override {}
    void showSettings() override { settingsRequested = true; }
};

QString clockText(qint64 ms) {
    const qint64 s = ms / 1000;
    return s >= 3600 ? QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Progress on standard error. On a terminal one line that is rewritten in
// place (at most a few times a second) and ended with a line break; otherwise
// a plain line each time a task starts.
class ProgressLine {
public:
    explicit ProgressLine(const RunControl& control) : control_(control), terminal_(::isatty(2) == 1) {}

    void update(bool taskChanged) {
        const RunProgress p = control_.progress();
        QString text = QStringLiteral("task %1 of %2, records accepted %3")
                           .arg(p.taskNumber)
                           .arg(p.tasksTotal)
                           .arg(p.accepted);
        if (p.elapsedMs >= 1000)
            text += QStringLiteral(", %1/s").arg(double(p.accepted) * 1000.0 / double(p.elapsedMs), 0, 'f', 1);
        if (p.remainingMs >= 0)
            text += QStringLiteral(", %1 left").arg(clockText(p.remainingMs));
        text += QStringLiteral("  ") + p.city + (p.district.isEmpty() ? QString() : QStringLiteral(" ") + p.district) +
                QStringLiteral(" ") + p.keyword;
        if (!p.slowedNote.isEmpty())
            text += QStringLiteral("  (") + p.slowedNote + QLatin1Char(')');
        if (!terminal_) {
            if (taskChanged)
                printError(text);
            return;
        }
        if (text == shown_ || (!taskChanged && since_.isValid() && since_.elapsed() < 200))
            return;
        since_.start();
        // Pad over what the previous line left.
        const qsizetype width = std::max(shown_.size(), text.size());
        shown_ = text;
        std::fprintf(stderr, "\r%s", text.leftJustified(width).toUtf8().constData());
        std::fflush(stderr);
        open_ = true;
    }
    // Ends the line being rewritten, before anything else is printed.
    void finish() {
        if (open_)
            std::fprintf(stderr, "\n");
        open_ = false;
    }

private:
    const RunControl& control_;
    bool terminal_;
    bool open_ = false;
    QString shown_;
    QElapsedTimer since_;
};

// SIGINT, SIGTERM and SIGHUP (a closed terminal) reach the event loop through
// a pipe: the handler only writes a byte, the loop stops the run.
int stopSignalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    (void)!::write(stopSignalPipe[1], &byte, 1);
}

QSocketNotifier* installStopSignals(std::function<void()> stop) {
    if (::pipe2(stopSignalPipe, O_CLOEXEC) != 0)
        return nullptr;
    auto* notifier = new QSocketNotifier(stopSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, stop = std::move(stop)] {
        char byte;
        (void)!::read(stopSignalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return notifier;
}

// "tasks: 3 finished, 1 no results, 1 refused" and the services' own words.
void printSummary(const TaskLedger& ledger) {
    QMap<int, int> counts;
    QStringList details;
    for (const TaskReport& r : ledger.closed()) {
        ++counts[int(r.outcome)];
        if (!r.detail.isEmpty() && (r.outcome == TaskOutcome::Refused || r.outcome == TaskOutcome::NetworkFailure)) {
            // A network failure in plain Chinese naming the service, with
            // the technical text beside it.
            const QString line =
                r.outcome == TaskOutcome::NetworkFailure
                    ? QStringLiteral("  %1: %2 (%3)")
                          .arg(outcomeName(r.outcome), networkFailureText(r.provider, r.detail), r.detail)
                    : QStringLiteral("  %1: %2").arg(outcomeName(r.outcome), r.detail);
            if (!details.contains(line))
                details << line;
        }
    }
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.value()).arg(outcomeName(TaskOutcome(it.key())));
    printError(QStringLiteral("tasks: ") + parts.join(QStringLiteral(", ")));
    for (const QString& d : details)
        printError(d);
}

// The run's per-task outcomes as CSV (UTF-8 with a byte-order mark); when
// the run used Tencent keys, a second table after a blank line gives each
// key (by its last four characters), its requests and why it was retired.
bool writeReport(const QString& path, const QList<DBconn::TaskRow>& rows, const QList<KeyFigure>& keys,
                 QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    // The same CSV as the exports: quoting, and no cell that a spreadsheet
    // would open as a formula.
    QByteArray out = "\xEF\xBB\xBF";
    out += CsvWriter::line({"provider", "city", "district", "keyword", "started", "ended", "requests", "received",
                            "accepted", "outcome", "detail"});
    for (const DBconn::TaskRow& r : rows)
        out += CsvWriter::line({r.provider, r.city, r.district, r.keyword, r.started, r.ended,
                                QString::number(r.requests), QString::number(r.received),
                                QString::number(r.accepted), r.outcome, r.detail});
    if (!keys.isEmpty()) {
        out += "\r\n";
        out += CsvWriter::line({"key", "requests", "retired"});
        for (const KeyFigure& k : keys)
            out += CsvWriter::line({QStringLiteral("尾号") + k.tail, QString::number(k.requests), k.retired});
    }
    if (file.write(out) != out.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

const QString kRunOptions = QStringLiteral("runOptions");
// Where the Tencent task that was current when a run ended stood: its task
// string, total and answered pages, so that a resumed run asks no page twice.
const QString kTencentProgress = QStringLiteral("tencentProgress");
// The shortest Tencent key the start action accepts.
constexpr int kMinCollectorKeyLength = 10;
const QString kCurrentTask = QStringLiteral("currentTask");
const QString kExportedThrough = QStringLiteral("exportedThrough");

// Writes every record the store holds to the output file and remembers how
// far the records were exported. partial: why the file holds only part of
// the run (said with the count), empty for a run that ended by itself.
int exportStore(DBconn& store, const CollectorOptions& options, const QString& partial = {}) {
    const qint64 newest = store.newestRecordId();
    RecordStore records(store.path());
    ExportFormat format = ExportFormat::Csv; // the options have accepted the suffix
    exportFormatForFile(options.output, &format);
    ExportOptions exportOptions;
    exportOptions.wgs84Columns = options.wgs84;
    exportOptions.writeWhenEmpty = true;
    const ExportResult result = exportRecords(format, records, options.output, exportOptions);
    if (result.status == ExportResult::Status::Failed) {
        printError(QStringLiteral("vantorel-collect: export failed: ") + result.message);
        return kCollectFailed;
    }
    if (result.count == 0)
        printError(QStringLiteral("no records: wrote %1 without rows").arg(options.output));
    else
        printError(QStringLiteral("wrote %1 records to %2").arg(result.count).arg(options.output) +
                   (result.skipped ? QStringLiteral(" (%1 without coordinates left out)").arg(result.skipped)
                                   : QString()));
    if (!partial.isEmpty())
        printError(QStringLiteral("%1 holds a partial result: %2; continue with --resume --output FILE")
                       .arg(options.output, partial));
    store.setStateValue(kExportedThrough, QString::number(newest));
    return kCollectOk;
}

} // namespace

int runCollector(const QStringList& arguments) {
    if (isHealthCheckCommand(arguments))
        return runHealthCheckCommand(arguments);
    CollectorOptions options;
    QString error;
    if (!CollectorOptions::parse(arguments, &options, &error)) {
        printError(QStringLiteral("vantorel-collect: ") + error);
        printError(CollectorOptions::usage());
        return kCollectBadArguments;
    }
    // A closed standard output or error (`| head`) is a failed write to
    // report, not a death: the run goes on and writes its file.
    std::signal(SIGPIPE, SIG_IGN);
    // Messages a window would show go to standard error here.
    setMessageHandler([](const QString& text) { printError(text); });
    if (!options.endpointsFile.isEmpty())
        setEndpoints(Endpoints::fromFile(options.endpointsFile));
    // Team mode: the job and its queue live in a shared database.
    if (options.team.active())
        return runTeamCollector(options);

    // The store lives in the working directory; the city table where the
    // program keeps it.
    const StartupEnvironment env = StartupEnvironment::fromProcess();
    const QString appDataDir = prepareAppDataDir(env.appDataVariable, env.fallbackBase);
    copyCityTableIfMissing(appDataDir);
    const QString storePath = QDir::current().filePath(QStringLiteral("qmr.db"));
    QString lockError;
    const std::unique_ptr<StoreLock> storeLock = StoreLock::acquire(storePath, &lockError);
    if (!storeLock) {
        printError(QStringLiteral("vantorel-collect: ") + lockError);
        return kCollectFailed;
    }

    try {
        DBconn store(storePath);
        store.initDB();
        const qint64 exportedThrough = store.stateValue(kExportedThrough).toLongLong();
        const qint64 unexported = store.recordsAfter(exportedThrough);

        if (options.exportOnly)
            return exportStore(store, options);

        if (options.resume) {
            const QJsonObject stored =
                QJsonDocument::fromJson(store.stateValue(kRunOptions).toUtf8()).object();
            if (stored.isEmpty()) {
                printError(
                    QStringLiteral("vantorel-collect: --resume: the store in %1 holds no interrupted run")
                        .arg(QDir::toNativeSeparators(QDir::currentPath())));
                return kCollectBadArguments;
            }
            options.takeRunOptions(stored);
            // Without the key every task would be refused and the run would
            // count as ended: refused now, with the interrupted run left as
            // it is.
            if (providerTraits(options.providerCode).needsTencentKey &&
                options.tencentKey.trimmed().size() < kMinCollectorKeyLength) {
                printError(QStringLiteral("vantorel-collect: --resume: the interrupted %1 run needs the Tencent "
                                          "key again: --tencent-key-file FILE or the environment variable "
                                          "VANTOREL_TENCENT_KEY; nothing was changed")
                               .arg(QLatin1String(providerTraits(options.providerCode).name)));
                return kCollectBadArguments;
            }
        } else if (unexported > 0 && !options.fresh) {
            // Records of an earlier run that never reached a file are not
            // thrown away without being asked.
            printError(QStringLiteral(
                           "vantorel-collect: the store in %1 holds %2 records that were never exported.\n"
                           "  export them:           vantorel-collect --export-only --output FILE\n"
                           "  continue that run:     vantorel-collect --resume --output FILE\n"
                           "  discard them:          add --fresh to this command")
                           .arg(QDir::toNativeSeparators(QDir::currentPath()))
                           .arg(unexported));
            return kCollectBadArguments;
        }

        // A service without a provider is refused before anything starts.
        const ProviderEntry* provider = providerEntry(options.providerCode);
        if (!provider || !provider->make) {
            printError(
                QStringLiteral("vantorel-collect: --provider %1 is not supported yet (%2 has no provider)")
                    .arg(QLatin1String(provider ? provider->traits.name : "?"),
                         provider ? provider->traits.caption : QString()));
            return kCollectBadArguments;
        }
        // A damaged city table is found before anything starts, not by a
        // run that then queues no districts.
        if (provider->traits.expandsDistricts) {
            QStringList cityTable;
            QString tableError;
            const QString tablePath = QDir(appDataDir).filePath(QStringLiteral("cityarea.txt"));
            if (!readCityTable(tablePath, cityTable, &tableError)) {
                printError(QStringLiteral("vantorel-collect: the city table %1 cannot be used: %2")
                               .arg(QDir::toNativeSeparators(tablePath), tableError));
                return kCollectFailed;
            }
        }

        if (!options.resume) {
            // A collector run starts from empty results, as after "清空",
            // and remembers its options so that it can be resumed.
            store.clearData();
            store.setStateValue(
                kRunOptions,
                QString::fromUtf8(QJsonDocument(options.toJson()).toJson(QJsonDocument::Compact)));
            store.setStateValue(kCurrentTask, QString());
            store.setStateValue(kExportedThrough, QStringLiteral("0"));
        }
        ResultModel model;
        CollectorInputs inputs(options);

        // Chromium only for a service that drives pages, and the second
        // browser only for the services with two lanes.
        BrowserHost browsers;
        if (provider->traits.usesBrowser) {
            QString browserError;
            const bool started =
                browsers.ensureStarted(provider->traits.endsWithSecondaryLane, kBrowserStartTimeoutMs, &browserError);
            if (!browsers.note().isEmpty())
                printError(browsers.note());
            if (!started) {
                printError(QStringLiteral("vantorel-collect: the browser could not start: ") + browserError);
                return kCollectNoBrowser;
            }
        }

        CollectorView view;
        Assembly parts(browsers, store, inputs, view, model, appDataDir);
        RunControl& control = parts.control();
        RecordIntake& intake = parts.intake();
        if (!options.resume)
            intake.clearResults();
        control.setTickScale(options.tickScale);
        if (options.resume) {
            const QJsonObject progress =
                QJsonDocument::fromJson(store.stateValue(kTencentProgress).toUtf8()).object();
            control.runState().qqResumeTask = progress.value("task").toString();
            control.runState().qqResumeTotal = progress.value("total").toInt();
            control.runState().qqResumeDone = progress.value("done").toInt();
        }
        store.setStateValue(kTencentProgress, QString());

        ProgressLine progress(control);
        QObject::connect(&control, &RunControl::taskChanged, [&] {
            // Where a resumed run starts again.
            store.setStateValue(kCurrentTask, control.currentTaskString());
            progress.update(true);
        });
        QObject::connect(&control, &RunControl::progressChanged, [&] { progress.update(false); });
        // Stopped from outside (Ctrl-C, kill): the run ends as if stopped,
        // and what it accepted is written with its report.
        bool interrupted = false;
        QSocketNotifier* signalNotifier = installStopSignals([&] {
            interrupted = true;
            if (control.isRunning())
                control.stopBtnClick();
            QCoreApplication::exit(0);
        });
        (void)signalNotifier;
        int exitCode = kCollectOk;
        bool started = false;
        QObject::connect(&control, &RunControl::runStopped, [&] { QCoreApplication::exit(0); });
        // The service refused or changed: the reason has been printed; what
        // was accepted before is still written.
        QObject::connect(&control, &RunControl::runStoppedEarly, [&](const EarlyStop& stop) {
            exitCode = kCollectStoppedEarly;
            // The technical part beside the message: the step and element,
            // or each key by its last four characters with its refusal.
            if (!stop.detail.isEmpty())
                printError(QStringLiteral("vantorel-collect: %1: %2").arg(stop.service, stop.detail));
        });
        // The program's own failures (the store, the browser a page run
        // needs) end the run with their message, already printed.
        QString failure;
        QObject::connect(&control, &RunControl::runFailed, [&](RunFailure kind, const QString& reason) {
            exitCode = kind == RunFailure::Browser ? kCollectNoBrowser : kCollectFailed;
            failure = reason;
            QCoreApplication::exit(0);
        });

        if (options.resume) {
            // Every task that had started and not ended, on either lane, is
            // done again before the tasks still waiting.
            const ResumePlan plan = prepareResume(store, store.stateValue(kCurrentTask));
            started = control.resumeRun(plan.firstTask) && control.isRunning();
            if (!started && exitCode == kCollectOk) {
                printError(QStringLiteral("nothing left to collect; exporting what the store holds"));
                return exportStore(store, options);
            }
        } else {
            control.caijiClick();
            started = control.isRunning();
        }
        if (!started) {
            if (view.settingsRequested)
                printError(QStringLiteral("vantorel-collect: the Tencent provider needs a key of at least 10 "
                                          "characters: --tencent-key, --tencent-key-file FILE or the "
                                          "environment variable VANTOREL_TENCENT_KEY"));
            return kCollectBadArguments;
        }
        QCoreApplication::exec();
        if (control.isRunning())
            control.stopBtnClick();
        progress.finish();
        const RunState& ended = control.runState();
        // Where a stopped Tencent task was: a resumed run asks only the pages
        // still missing.
        if ((interrupted || exitCode == kCollectStoppedEarly) && ended.traits.needsTencentKey &&
            ended.qqTotalCount >= 0 && !control.currentTaskString().isEmpty())
            store.setStateValue(kTencentProgress,
                                QString::fromUtf8(QJsonDocument(QJsonObject{{"task", control.currentTaskString()},
                                                                            {"total", ended.qqTotalCount},
                                                                            {"done", ended.qqDonePages}})
                                                      .toJson(QJsonDocument::Compact)));
        // Cut short by a signal, by the service or by a failure of its own:
        // either way what was accepted is written, and the tasks not reached
        // are reported.
        const bool partial = interrupted || exitCode != kCollectOk;
        if (partial) try {
            // Tasks never started are in the report too, so that it shows
            // what the run did not get to.
            // All in one transaction, so that stopping stays prompt however
            // long the queue.
            DBconn::TaskRow row;
            const QList<DBconn::TaskRow> done = store.taskRows();
            row.run = done.isEmpty() ? QString() : done.last().run;
            row.provider = providerTraits(options.providerCode).label;
            row.outcome = QStringLiteral("not started");
            qint64 serial = -1;
            QList<DBconn::TaskRow> notStarted;
            for (const QString& task : store.waitingTasks()) {
                const QStringList parts = task.split(kTaskSeparator);
                row.serial = serial--;
                row.city = parts.value(0);
                row.district = parts.value(1);
                row.keyword = parts.value(2);
                notStarted << row;
            }
            store.saveTaskRows(notStarted);
        } catch (const SqliteError& e) {
            // A store that refuses the report rows still lets the records be
            // exported below.
            printError(QStringLiteral("vantorel-collect: ") + QString::fromUtf8(e.what()));
        }
        // Records the store refused during the run get one more attempt, so
        // that the file holds them too.
        if (intake.unsavedCount() > 0 && !intake.retryUnsaved())
            printError(QStringLiteral("vantorel-collect: %1 accepted records could not be stored and are not in %2")
                           .arg(intake.unsavedCount())
                           .arg(options.output));
        printSummary(control.ledger());
        // Requests per key and why a key was set aside; keys by their last
        // four characters only.
        for (const KeyFigure& k : ended.keyFigures)
            printError(QStringLiteral("key 尾号%1: %2 requests%3")
                           .arg(k.tail)
                           .arg(k.requests)
                           .arg(k.retired.isEmpty() ? QString() : QStringLiteral(", retired: ") + k.retired));
        if (const QString slowed = control.progress().slowedNote; !slowed.isEmpty())
            printError(QStringLiteral("run slowed: ") + slowed);
        if (intake.truncatedCount() > 0)
            printError(QStringLiteral("%1 records had a field longer than %2 characters: cut to that length")
                           .arg(intake.truncatedCount())
                           .arg(RecordIntake::kMaxFieldLength));
        printError(QStringLiteral("run %1: %2 tasks, records accepted %3")
                       .arg(!partial                            ? QStringLiteral("finished")
                            : interrupted                         ? QStringLiteral("stopped")
                            : exitCode == kCollectStoppedEarly    ? QStringLiteral("stopped early")
                                                                  : QStringLiteral("failed"))
                       .arg(control.tasksTotal())
                       .arg(intake.resultNumText()));
        if (!partial)
            store.setStateValue(kRunOptions, QString());
        // The output first: a report that cannot be written must not cost
        // the records.
        const QString partialWhy = !partial      ? QString()
                                   : interrupted ? QStringLiteral("the run was stopped")
                                   : exitCode == kCollectStoppedEarly
                                       ? QStringLiteral("the run stopped early")
                                       : QStringLiteral("the run failed (%1)").arg(failure);
        const int exported = exportStore(store, options, partialWhy);
        if (!options.reportFile.isEmpty()) {
            QString reportError;
            if (!writeReport(options.reportFile, store.taskRows(), ended.keyFigures, &reportError)) {
                printError(QStringLiteral("vantorel-collect: cannot write the report %1: %2")
                               .arg(options.reportFile, reportError));
                if (exitCode == kCollectOk)
                    exitCode = kCollectFailed;
            }
        }
        const bool stoppedEarly = exitCode == kCollectStoppedEarly;
        if (exitCode != kCollectOk && !stoppedEarly)
            return exitCode;
        if (exported != kCollectOk)
            return exported;
        if (stoppedEarly) {
            printError(QStringLiteral("vantorel-collect: the run stopped early; continue it with --resume"));
            return kCollectStoppedEarly;
        }
        // Every request refused or unanswered: that is a failure, however
        // quietly it ended. The service's own words were printed above.
        if (control.serviceNeverAnswered()) {
            printError(QStringLiteral("vantorel-collect: no task was answered by the service"));
            return kCollectNoAnswer;
        }
        if (interrupted)
            return kCollectInterrupted;
        // A run that ended by itself says what the window says; any failed
        // task makes it a failure.
        const RunEnding ending = summarizeRun(control.ledger().closed(), intake.resultNumText());
        printError(ending.line);
        return ending.anyFailed() ? kCollectNoAnswer : kCollectOk;
    } catch (const SqliteError& e) {
        printError(QStringLiteral("vantorel-collect: ") + QString::fromUtf8(e.what()));
        return kCollectFailed;
    }
}

} // namespace vantorel
