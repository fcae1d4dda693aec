/*
 * Handles the --check command line. Provider names become a de-duplicated list of codes, or every
 * service when none is named, and the other options fill HealthCheckSettings. The app data folder
 * is then prepared and a HealthCheck runs inside the application's event loop. Each probe's result
 * is printed as it arrives, and finished exits the loop. The exit code reflects whether every
 * result was healthy, while argument errors print the reason and the usage to standard error
 * before anything starts.
 */
#include "app/HealthCheckCommand.h"

#include "app/Collector.h"
#include "app/CollectorOptions.h"
#include "app/HealthCheck.h"
#include "app/Startup.h"
#include "providers/ProviderTable.h"
#include "support/Endpoints.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace vantorel {

namespace {

void printLine(std::FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", text.toUtf8().constData());
    // Flushing makes each line appear as its probe ends, even when output is piped.
    std::fflush(to);
}

QString usage() {
    return QStringLiteral(
        "usage: vantorel-collect --check [--provider NAME]... [--endpoints FILE] [--check-city CITY]\n"
        "                        [--check-keyword WORD] [--tencent-key-file FILE] [--tick-scale F]\n"
        "                        [--probe-seconds N]");
}

} // namespace

bool isHealthCheckCommand(const QStringList& arguments) {
    // The program name is skipped. --check anywhere after it counts, and no other option is parsed
    // here.
    return arguments.mid(1).contains(QStringLiteral("--check"));
}

int runHealthCheckCommand(const QStringList& arguments) {
    QCommandLineParser p;
    // Single-dash words count as long options, so -check equals --check.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared so the parser accepts it; it takes no value.
    const QCommandLineOption check("check");
    const QCommandLineOption provider("provider", "", "NAME");
    const QCommandLineOption endpointsFile("endpoints", "", "FILE");
    const QCommandLineOption city("check-city", "", "CITY");
    const QCommandLineOption keyword("check-keyword", "", "WORD");
    const QCommandLineOption key("tencent-key", "", "KEY");
    const QCommandLineOption keyFile("tencent-key-file", "", "FILE");
    const QCommandLineOption tickScale("tick-scale", "", "F");
    const QCommandLineOption probeSeconds("probe-seconds", "", "N");
    p.addOptions({check, provider, endpointsFile, city, keyword, key, keyFile, tickScale, probeSeconds});
    // Every argument error ends through here with kCollectBadArguments.
    const auto fail = [](const QString& why) {
        printLine(stderr, QStringLiteral("vantorel-collect: ") + why);
        printLine(stderr, usage());
        return int(kCollectBadArguments);
    };
    if (!p.parse(arguments))
        return fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first()));

    QList<int> services;
    // A repeated name is probed once, in order of first appearance. For example, "--provider baidu
    // --provider baidu" gives one baidu probe.
    for (const QString& name : p.values(provider)) {
        const ProviderEntry* entry = providerEntryByName(name);
        if (!entry || !entry->make)
            return fail(QStringLiteral(
                "--provider must be one of gaode, 360, baidu, sogou, tencent, tuba, tianditu"));
        if (!services.contains(entry->traits.code))
            services << entry->traits.code;
    }
    if (services.isEmpty())
        services = HealthCheck::allServices();

    HealthCheckSettings settings;
    // Values are trimmed, so a city of only spaces is rejected below.
    if (p.isSet(city))
        settings.city = p.value(city).trimmed();
    if (p.isSet(keyword))
        settings.keyword = p.value(keyword).trimmed();
    if (settings.city.isEmpty() || settings.keyword.isEmpty())
        return fail(QStringLiteral("--check-city and --check-keyword must not be empty"));
    QString error;
    // A --tencent-key value is passed as present; otherwise nullopt is passed along with the
    // key-file path, which is empty when that option is absent.
    if (!readTencentKey(p.isSet(key) ? std::optional<QString>(p.value(key)) : std::nullopt, p.value(keyFile),
                        &settings.tencentKey, &error))
        return fail(error);
    if (p.isSet(tickScale)) {
        bool ok = false;
        settings.tickScale = p.value(tickScale).toDouble(&ok);
        if (!ok || settings.tickScale < kMinTickScale || settings.tickScale > kMaxTickScale)
            return fail(QStringLiteral("--tick-scale must be a number from %1 to %2")
                            .arg(kMinTickScale)
                            .arg(kMaxTickScale));
    }
    if (p.isSet(probeSeconds)) {
        bool ok = false;
        const double seconds = p.value(probeSeconds).toDouble(&ok);
        if (!ok || seconds < 1 || seconds > 600)
            return fail(QStringLiteral("--probe-seconds must be a number from 1 to 600"));
        // For example, --probe-seconds 2.5 gives 2500 ms; the conversion truncates any fraction of
        // a millisecond.
        settings.probeLimitMs = int(seconds * 1000);
    }
    if (p.isSet(endpointsFile))
        setEndpoints(Endpoints::fromFile(p.value(endpointsFile)));

    const StartupEnvironment env = StartupEnvironment::fromProcess();
    // The probes' assemblies need this folder, and the city table is copied into it when absent.
    settings.appDataDir = prepareAppDataDir(env.appDataVariable, env.fallbackBase);
    copyCityTableIfMissing(settings.appDataDir);

    HealthCheck healthCheck(settings);
    bool healthy = true;
    QObject::connect(&healthCheck, &HealthCheck::probeFinished, [&](const ProbeResult& r) {
        // healthy stays false once any result is unhealthy.
        healthy = healthy && r.healthy();
        QString detail = r.detail;
        // Tabs and newlines in the detail become spaces, so each result stays one line of four
        // tab-separated fields.
        detail.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        printLine(stdout, QStringLiteral("%1\t%2\t%3\t%4")
                              .arg(r.service, probeVerdictName(r.verdict), detail)
                              .arg(r.seconds, 0, 'f', 1));
    });
    QObject::connect(&healthCheck, &HealthCheck::finished, [] { QCoreApplication::exit(0); });
    // If start refuses, the result is kCollectNoBrowser.
    if (!healthCheck.start(services, &error)) {
        printLine(stderr, QStringLiteral("vantorel-collect: ") + error);
        return kCollectNoBrowser;
    }
    // exec returns after finished calls exit(0); its own return value is ignored, and healthy
    // decides the exit code.
    QCoreApplication::exec();
    return healthy ? kCollectOk : kCollectStoppedEarly;
}

} // namespace vantorel
