/*
 * Parses and checks the collector's command line into a CollectorOptions, and carries a run's
 * options to and from the store. parse takes the team options out first, then reads the rest with
 * QCommandLineParser and checks it step by step: run mode, provider, cities and keywords, filters,
 * the Tencent and AMap keys, the endpoints file, the tick scale, and the output and report
 * folders. It stops at the first problem with one reason in *error. toJson and takeRunOptions are
 * a pair: what one writes under each name, the other reads back, so --resume and --export-only
 * rebuild the run from the store.
 */
#include "app/CollectorOptions.h"

#include "export/Exporter.h"
#include "providers/ProviderTable.h"

#include "support/Endpoints.h"
#include "support/TencentKeys.h"
#include "tasks/TaskList.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cmath>
#include <optional>

namespace vantorel {

// The team mode's usage text is appended, so one text covers both modes.
QString CollectorOptions::usage() {
    return QStringLiteral(
        "usage: vantorel-collect --provider {gaode|360|baidu|sogou|tencent|tuba|tianditu}\n"
        "                        --city TEXT [--city TEXT ...] --keyword TEXT [--keyword TEXT ...]\n"
        "                        [--county-level | --no-county-level]\n"
        "                        [--exclude-title \"w1 w2\"] [--exclude-address \"w1 w2\"]\n"
        "                        [--no-landline] [--require-contact] [--dedup full|phone]\n"
        "                        [--tencent-key-file FILE] [--gaode-key-file FILE] [--endpoints FILE] [--tick-scale F] [--wgs84]\n"
        "                        [--fresh] [--report FILE.csv] --output FILE.csv|.xlsx|.vcf|.geojson|.kml\n"
        "       vantorel-collect --resume --output FILE      (continue an interrupted run)\n"
        "       vantorel-collect --export-only --output FILE (export what the store holds)\n"
        "The Tencent keys are read from --tencent-key-file (one per line, # comments), else from the\n"
        "environment variable VANTOREL_TENCENT_KEY (separated by commas); --tencent-key KEY also works\n"
        "but shows the key to every local user. A key the service refuses or that has used up its daily\n"
        "quota is set aside and the next one takes over; when none is left the run stops (exit 6).\n") +
           teamUsage();
}

// Exactly one source is used, in this order: the option, then the file, then the environment. Only
// the file branch refuses an empty key list here; the option and the environment go straight to
// the problems check.
bool readTencentKey(const std::optional<QString>& given, const QString& keyFile, QString* key, QString* error) {
    if (given && !keyFile.isEmpty()) {
        *error = QStringLiteral("--tencent-key and --tencent-key-file exclude each other");
        return false;
    }
    TencentKeyList keys;
    QString source;
    if (given) {
        keys = parseTencentKeyCommas(*given);
        source = QStringLiteral("--tencent-key");
    } else if (!keyFile.isEmpty()) {
        QFile file(keyFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("--tencent-key-file %1 cannot be read: %2")
                         .arg(QDir::toNativeSeparators(keyFile), file.errorString());
            return false;
        }
        // At most 1 MiB (1 << 20 bytes) is read; anything beyond it is never parsed.
        keys = parseTencentKeyLines(QString::fromUtf8(file.read(1 << 20)));
        if (keys.keys.isEmpty()) {
            *error = QStringLiteral("--tencent-key-file %1 holds no key").arg(QDir::toNativeSeparators(keyFile));
            return false;
        }
        source = QStringLiteral("--tencent-key-file %1").arg(QDir::toNativeSeparators(keyFile));
    } else {
        keys = parseTencentKeyCommas(qEnvironmentVariable("VANTOREL_TENCENT_KEY"));
        source = QStringLiteral("VANTOREL_TENCENT_KEY");
    }
    // A mistyped key is found now, not by a run the service refuses. The
    // key itself is named by its last four characters only.
    if (!keys.problems.isEmpty()) {
        *error = source + QStringLiteral(": ") + keys.problems.join(QStringLiteral("; "));
        return false;
    }
    *key = keys.keys.join(QLatin1Char('\n'));
    return true;
}

// With no file, both values come trimmed from the environment and the call succeeds even when they
// are empty.
bool readGaodeKey(const QString& keyFile, QString* key, QString* securityCode, QString* error) {
    if (keyFile.isEmpty()) {
        *key = qEnvironmentVariable("VANTOREL_GAODE_KEY").trimmed();
        *securityCode = qEnvironmentVariable("VANTOREL_GAODE_SECURITY_CODE").trimmed();
        return true;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("--gaode-key-file %1 cannot be read: %2")
                     .arg(QDir::toNativeSeparators(keyFile), file.errorString());
        return false;
    }
    QStringList lines;
    // Lines are split at '\n' and trimmed, so a file with "\r\n" endings works too. For "# note",
    // "KEY", "", "CODE", "more", the kept lines are KEY, CODE and more; only the first two are
    // used.
    for (const QString& line : QString::fromUtf8(file.read(1 << 20)).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            lines << text;
    }
    if (lines.isEmpty()) {
        *error = QStringLiteral("--gaode-key-file %1 holds no key").arg(QDir::toNativeSeparators(keyFile));
        return false;
    }
    *key = lines.value(0);
    *securityCode = lines.value(1);
    return true;
}

bool CollectorOptions::parse(const QStringList& arguments, CollectorOptions* o, QString* error) {
    QCommandLineParser p;
    // A single dash before a word is read as a long option, so "-provider" works like
    // "--provider".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption provider("provider", "", "NAME");
    const QCommandLineOption city("city", "", "TEXT");
    const QCommandLineOption keyword("keyword", "", "TEXT");
    const QCommandLineOption county("county-level");
    const QCommandLineOption noCounty("no-county-level");
    const QCommandLineOption exTitle("exclude-title", "", "WORDS");
    const QCommandLineOption exAddress("exclude-address", "", "WORDS");
    const QCommandLineOption noLandline("no-landline");
    const QCommandLineOption requireContact("require-contact");
    const QCommandLineOption dedup("dedup", "", "MODE");
    const QCommandLineOption key("tencent-key", "", "KEY");
    const QCommandLineOption keyFile("tencent-key-file", "", "FILE");
    const QCommandLineOption gaodeKeyFile("gaode-key-file", "", "FILE");
    const QCommandLineOption endpointsFile("endpoints", "", "FILE");
    const QCommandLineOption tickScale("tick-scale", "", "F");
    const QCommandLineOption output("output", "", "FILE");
    const QCommandLineOption wgs84("wgs84");
    const QCommandLineOption exportOnly("export-only");
    const QCommandLineOption resume("resume");
    const QCommandLineOption fresh("fresh");
    const QCommandLineOption report("report", "", "FILE");
    p.addOptions({provider, city, keyword, county, noCounty, exTitle, exAddress, noLandline, requireContact,
                  dedup, key, keyFile, gaodeKeyFile, endpointsFile, tickScale, output, wgs84, exportOnly, resume, fresh,
                  report});
    // The team options are taken out first; --status needs nothing else.
    QStringList rest = arguments;
    if (!extractTeamOptions(&rest, &o->team, error))
        return false;
    // With --status, nothing else is parsed or checked, and the other fields keep their defaults.
    if (o->team.status)
        return true;
    // QCommandLineParser skips the first entry as the program name, which is why arguments include
    // it.
    if (!p.parse(rest)) {
        *error = p.errorText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    o->reportFile = p.value(report);
    o->exportOnly = p.isSet(exportOnly);
    o->resume = p.isSet(resume);
    o->fresh = p.isSet(fresh);
    // Counting the set flags allows at most one of the three modes.
    if (int(o->exportOnly) + int(o->resume) + int(o->fresh) > 1) {
        *error = QStringLiteral("--export-only, --resume and --fresh exclude each other");
        return false;
    }
    if (o->team.active() && (o->resume || !o->reportFile.isEmpty())) {
        *error = QStringLiteral("--resume and --report do not apply to team mode: the job in the team database "
                                "is what a collector continues, and --status shows its tasks by outcome");
        return false;
    }
    // The run's own options come from the store with these two.
    const bool storedRun = o->exportOnly || o->resume;
    // A name that is missing or not found gives code 0.
    const ProviderEntry* entry = providerEntryByName(p.value(provider));
    o->providerCode = entry ? entry->traits.code : 0;
    // A stored run refuses only the provider, city and keyword options here. The filter options
    // are still parsed and are later replaced by takeRunOptions.
    if (storedRun && (p.isSet(provider) || p.isSet(city) || p.isSet(keyword))) {
        *error = QStringLiteral("--export-only and --resume take the run's options from the store: "
                                "give only --output (and --endpoints, --tick-scale, --tencent-key)");
        return false;
    }
    if (!storedRun && o->providerCode == kNoProvider) {
        *error =
            QStringLiteral("--provider must be one of gaode, 360, baidu, sogou, tencent, tuba, tianditu");
        return false;
    }
    o->cities = p.values(city);
    o->keywords = p.values(keyword);
    if (!storedRun && (o->cities.isEmpty() || o->keywords.isEmpty())) {
        *error = QStringLiteral("at least one --city and one --keyword are needed");
        return false;
    }
    // The limits count entries, however they are spread over --city values
    // and commas, and are checked before anything starts.
    const qsizetype cityCount = splitMemoEntries(o->cities.join(QLatin1Char('\n'))).size();
    if (cityCount > kMaxMemoLines) {
        *error = QStringLiteral("too many cities: %1 given, at most %2 (--city values split at commas)")
                     .arg(cityCount)
                     .arg(kMaxMemoLines);
        return false;
    }
    const qsizetype keywordCount = splitMemoEntries(o->keywords.join(QLatin1Char('\n'))).size();
    if (keywordCount > kMaxMemoLines) {
        *error = QStringLiteral("too many keywords: %1 given, at most %2 (--keyword values split at commas)")
                     .arg(keywordCount)
                     .arg(kMaxMemoLines);
        return false;
    }
    if (p.isSet(county) && p.isSet(noCounty)) {
        *error = QStringLiteral("--county-level and --no-county-level exclude each other");
        return false;
    }
    // County level is on unless --no-county-level is given; --county-level only matters for the
    // conflict check above.
    o->countyLevel = !p.isSet(noCounty);
    o->excludeTitle = p.value(exTitle);
    o->excludeAddress = p.value(exAddress);
    o->noLandline = p.isSet(noLandline);
    o->requireContact = p.isSet(requireContact);
    // Without --dedup the mode is "full". The comparison is case-sensitive, so "Phone" is refused.
    const QString mode = p.isSet(dedup) ? p.value(dedup) : QStringLiteral("full");
    if (mode != QLatin1String("full") && mode != QLatin1String("phone")) {
        *error = QStringLiteral("--dedup must be full or phone");
        return false;
    }
    o->phoneDedup = mode == QLatin1String("phone");
    // std::optional tells "--tencent-key not given" apart from "--tencent-key given with an empty
    // value", so the file and the environment are consulted only in the first case.
    if (!readTencentKey(p.isSet(key) ? std::optional<QString>(p.value(key)) : std::nullopt,
                        p.value(keyFile), &o->tencentKey, error))
        return false;
    if (!readGaodeKey(p.value(gaodeKeyFile), &o->gaodeKey, &o->gaodeSecurityCode, error))
        return false;
    // A misspelt or garbage endpoints file would send the run quietly to the
    // real services: it is refused, as the one VANTOREL_ENDPOINTS names.
    o->endpointsFile = p.value(endpointsFile);
    // The table is loaded only to check the file and is dropped on return; only the path is kept
    // in the options.
    Endpoints table;
    if (p.isSet(endpointsFile) && !Endpoints::load(o->endpointsFile, &table, error))
        return false;
    // The environment's file is checked only when --endpoints is absent, and its error gets a
    // prefix naming the variable.
    if (!p.isSet(endpointsFile) && !Endpoints::environmentFile().isEmpty() &&
        !Endpoints::load(Endpoints::environmentFile(), &table, error)) {
        *error = QStringLiteral("VANTOREL_ENDPOINTS: ") + *error;
        return false;
    }
    // Without --tick-scale, the default of 1.0 stays. A text that is not a number sets ok to
    // false.
    if (p.isSet(tickScale)) {
        bool ok = false;
        o->tickScale = p.value(tickScale).toDouble(&ok);
        // Every tick interval is multiplied by it: nan, inf and huge values
        // would give no timer at all.
        if (!ok || !std::isfinite(o->tickScale) || o->tickScale < kMinTickScale || o->tickScale > kMaxTickScale) {
            *error = QStringLiteral("--tick-scale must be a number from %1 to %2").arg(kMinTickScale).arg(kMaxTickScale);
            return false;
        }
    }
    o->output = p.value(output);
    ExportFormat format;
    // A team collector need not write a file: the job is exported with
    // --export-only, by any machine.
    if (o->output.isEmpty() && o->team.active() && !o->exportOnly)
        return true;
    // format is used only to check that the name has a known suffix; the export picks its format
    // again from the name.
    if (o->output.isEmpty() || !exportFormatForFile(o->output, &format)) {
        *error = QStringLiteral("--output must name a .csv, .xlsx, .vcf, .geojson or .kml file");
        return false;
    }
    o->wgs84 = p.isSet(wgs84);
    // Checked now, not after hours of collecting.
    const QFileInfo folder(QFileInfo(o->output).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        *error = QStringLiteral("--output: the folder %1 does not exist or cannot be written")
                     .arg(folder.filePath());
        return false;
    }
    // The report is checked with the output: a run must not find out at its
    // end that its report has nowhere to go.
    if (!o->reportFile.isEmpty()) {
        const QFileInfo reportFile(o->reportFile);
        const QFileInfo reportFolder(reportFile.absolutePath());
        if (!reportFolder.isDir() || !reportFolder.isWritable()) {
            *error = QStringLiteral("--report: the folder %1 does not exist or cannot be written")
                         .arg(reportFolder.filePath());
            return false;
        }
        // A report file that does not exist yet passes on the folder check alone; one that exists
        // must be a writable file.
        if (reportFile.exists() && (reportFile.isDir() || !reportFile.isWritable())) {
            *error = QStringLiteral("--report: %1 cannot be written").arg(reportFile.filePath());
            return false;
        }
    }
    return true;
}

// The provider is stored by name, not by code, and takeRunOptions maps it back by name. A code
// with no entry is written as an empty name.
QJsonObject CollectorOptions::toJson() const {
    const ProviderEntry* entry = providerEntry(providerCode);
    return QJsonObject{{"provider", QLatin1String(entry ? entry->traits.name : "")},
                       {"cities", QJsonArray::fromStringList(cities)},
                       {"keywords", QJsonArray::fromStringList(keywords)},
                       {"countyLevel", countyLevel},
                       {"excludeTitle", excludeTitle},
                       {"excludeAddress", excludeAddress},
                       {"noLandline", noLandline},
                       {"requireContact", requireContact},
                       {"phoneDedup", phoneDedup}};
}

// Missing entries fall back to the struct's defaults: countyLevel true, the other flags false, and
// the texts and lists empty. An unknown provider name gives 0. Output, keys, endpoints, tick scale
// and the mode flags are not touched.
void CollectorOptions::takeRunOptions(const QJsonObject& stored) {
    const ProviderEntry* entry = providerEntryByName(stored.value("provider").toString());
    providerCode = entry ? entry->traits.code : 0;
    cities.clear();
    for (const QJsonValue& v : stored.value("cities").toArray())
        cities << v.toString();
    keywords.clear();
    for (const QJsonValue& v : stored.value("keywords").toArray())
        keywords << v.toString();
    countyLevel = stored.value("countyLevel").toBool(true);
    excludeTitle = stored.value("excludeTitle").toString();
    excludeAddress = stored.value("excludeAddress").toString();
    noLandline = stored.value("noLandline").toBool();
    requireContact = stored.value("requireContact").toBool();
    phoneDedup = stored.value("phoneDedup").toBool();
}

} // namespace vantorel
