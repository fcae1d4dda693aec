#include "app/Collector.h"

#include "app/Assembly.h"
#include "app/CollectorOptions.h"
#include "app/Startup.h"
#include "browser/ChromiumRuntime.h"
#include "export/Exporter.h"
#include "providers/ProviderTable.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "support/Sqlite.h"
#include "tasks/DBconn.h"
#include "tasks/StoreLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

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

private:
    const CollectorOptions& o_;
};

// Progress on standard error: one line per task and a final count.
class CollectorView : public RunView {
public:
    std::function<QString()> progress;
    bool settingsRequested = false;
    void setStatusText(int panel, const QString& text) override {
        if (panel == 0 && text.startsWith(QStringLiteral("正在采集：")) && progress)
            printError(progress() + QStringLiteral("  ") + text);
    }
    void setRunning(bool) override {}
    void showSettings() override { settingsRequested = true; }
};

const QString kRunOptions = QStringLiteral("runOptions");
const QString kCurrentTask = QStringLiteral("currentTask");
const QString kExportedThrough = QStringLiteral("exportedThrough");

// Writes every record the store holds to the output file and remembers how
// far the records were exported.
int exportStore(DBconn& store, const CollectorOptions& options) {
    const qint64 newest = store.newestRecordId();
    RecordStore records(store.path());
    ExportFormat format = ExportFormat::Csv; // the options have accepted the suffix
    exportFormatForFile(options.output, &format);
    const ExportResult result =
        exportRecords(format, records, options.output, ExportOptions{options.wgs84});
    if (result.status == ExportResult::Status::Failed) {
        printError(QStringLiteral("vantorel-collect: export failed: ") + result.message);
        return kCollectFailed;
    }
    if (result.status == ExportResult::Status::NothingToExport)
        printError(result.message);
    else
        printError(QStringLiteral("wrote %1 records to %2").arg(result.count).arg(options.output) +
                   (result.skipped ? QStringLiteral(" (%1 without coordinates left out)").arg(result.skipped)
                                   : QString()));
    store.setStateValue(kExportedThrough, QString::number(newest));
    return kCollectOk;
}

} // namespace

int runCollector(const QStringList& arguments) {
    CollectorOptions options;
    QString error;
    if (!CollectorOptions::parse(arguments, &options, &error)) {
        printError(QStringLiteral("vantorel-collect: ") + error);
        printError(CollectorOptions::usage());
        return kCollectBadArguments;
    }
    // Messages a window would show go to standard error here.
    setMessageHandler([](const QString& text) { printError(text); });
    if (!options.endpointsFile.isEmpty())
        setEndpoints(Endpoints::fromFile(options.endpointsFile));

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

        QString browserError;
        std::unique_ptr<ChromiumRuntime> runtime = ChromiumRuntime::start({}, &browserError);
        if (!runtime || !runtime->waitUntilReady(60000, &browserError)) {
            printError(QStringLiteral("vantorel-collect: the browser could not start: ") + browserError);
            return kCollectNoBrowser;
        }

        CollectorView view;
        Assembly parts(*runtime, store, inputs, view, model, appDataDir);
        RunControl& control = parts.control();
        RecordIntake& intake = parts.intake();
        if (!options.resume)
            intake.clearResults();
        control.setTickScale(options.tickScale);

        int taskNumber = 0;
        QObject::connect(&control, &RunControl::taskChanged, [&] {
            ++taskNumber;
            // Where a resumed run starts again.
            store.setStateValue(kCurrentTask, control.currentTaskString());
        });
        view.progress = [&] {
            return QStringLiteral("task %1 of %2, records accepted %3")
                .arg(taskNumber + 1)
                .arg(control.tasksTotal())
                .arg(intake.resultNumText());
        };
        int exitCode = kCollectOk;
        bool started = false;
        QObject::connect(&control, &RunControl::runStopped, [&] { QCoreApplication::exit(0); });
        // The program's own failures (the store, the browser a page run
        // needs) end the run with their message, already printed.
        QObject::connect(&control, &RunControl::runFailed, [&](RunFailure kind, const QString&) {
            exitCode = kind == RunFailure::Browser ? kCollectNoBrowser : kCollectFailed;
            QCoreApplication::exit(0);
        });

        if (options.resume) {
            started = control.resumeRun(store.stateValue(kCurrentTask)) && control.isRunning();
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
                printError(QStringLiteral("vantorel-collect: the Tencent provider needs --tencent-key "
                                          "(at least 10 characters)"));
            return kCollectBadArguments;
        }
        QCoreApplication::exec();
        if (control.isRunning())
            control.stopBtnClick();
        if (exitCode != kCollectOk)
            return exitCode;

        printError(QStringLiteral("run finished: %1 tasks, records accepted %2")
                       .arg(control.tasksTotal())
                       .arg(intake.resultNumText()));
        store.setStateValue(kRunOptions, QString());
        return exportStore(store, options);
    } catch (const SqliteError& e) {
        printError(QStringLiteral("vantorel-collect: ") + QString::fromUtf8(e.what()));
        return kCollectFailed;
    }
}

} // namespace vantorel
