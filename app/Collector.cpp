#include "app/Collector.h"

#include "app/Assembly.h"
#include "app/CollectorOptions.h"
#include "app/Startup.h"
#include "browser/ChromiumRuntime.h"
#include "export/Exporter.h"
#include "providers/ProviderTable.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "support/Sqlite.h"
#include "tasks/DBconn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

} // namespace

int runCollector(const QStringList& arguments) {
    CollectorOptions options;
    QString error;
    if (!CollectorOptions::parse(arguments, &options, &error)) {
        printError(QStringLiteral("vantorel-collect: ") + error);
        printError(CollectorOptions::usage());
        return kCollectBadArguments;
    }
    // A service without a provider is refused before anything starts.
    const ProviderEntry* provider = providerEntry(options.providerCode);
    if (!provider || !provider->make) {
        printError(QStringLiteral("vantorel-collect: --provider %1 is not supported yet (%2 has no provider)")
                       .arg(QLatin1String(provider ? provider->traits.name : "?"),
                            provider ? provider->traits.caption : QString()));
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

    try {
        DBconn store(storePath);
        store.initDB();
        // A collector run starts from empty results, as after "清空".
        store.clearData();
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
        RecordStore& records = *parts.records();
        intake.clearResults();
        control.setTickScale(options.tickScale);

        int taskNumber = 0;
        QObject::connect(&control, &RunControl::taskChanged, [&] { ++taskNumber; });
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

        control.caijiClick();
        started = control.isRunning();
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
        const QString suffix = QFileInfo(options.output).suffix().toLower();
        const ExportFormat format = suffix == QLatin1String("xlsx")  ? ExportFormat::Xlsx
                                    : suffix == QLatin1String("vcf") ? ExportFormat::Vcf
                                                                     : ExportFormat::Csv;
        const ExportResult result = exportRecords(format, records, options.output);
        if (result.status == ExportResult::Status::Failed) {
            printError(QStringLiteral("vantorel-collect: export failed: ") + result.message);
            return kCollectFailed;
        }
        if (result.status == ExportResult::Status::NothingToExport)
            printError(result.message);
        else
            printError(QStringLiteral("wrote %1 records to %2").arg(result.count).arg(options.output));
        return kCollectOk;
    } catch (const SqliteError& e) {
        printError(QStringLiteral("vantorel-collect: ") + QString::fromUtf8(e.what()));
        return kCollectFailed;
    }
}

} // namespace vantorel
