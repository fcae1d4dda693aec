#include "app/CollectorOptions.h"

#include "export/Exporter.h"
#include "providers/ProviderTable.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>

namespace vantorel {

QString CollectorOptions::usage() {
    return QStringLiteral(
        "usage: vantorel-collect --provider {gaode|360|baidu|sogou|tencent|tuba|tianditu}\n"
        "                        --city TEXT [--city TEXT ...] --keyword TEXT [--keyword TEXT ...]\n"
        "                        [--county-level | --no-county-level]\n"
        "                        [--exclude-title \"w1 w2\"] [--exclude-address \"w1 w2\"]\n"
        "                        [--no-landline] [--require-contact] [--dedup full|phone]\n"
        "                        [--tencent-key KEY] [--endpoints FILE] [--tick-scale F] [--wgs84]\n"
        "                        [--fresh] --output FILE.csv|.xlsx|.vcf|.geojson|.kml\n"
        "       vantorel-collect --resume --output FILE      (continue an interrupted run)\n"
        "       vantorel-collect --export-only --output FILE (export what the store holds)\n");
}

bool CollectorOptions::parse(const QStringList& arguments, CollectorOptions* o, QString* error) {
    QCommandLineParser p;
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
    const QCommandLineOption endpointsFile("endpoints", "", "FILE");
    const QCommandLineOption tickScale("tick-scale", "", "F");
    const QCommandLineOption output("output", "", "FILE");
    const QCommandLineOption wgs84("wgs84");
    const QCommandLineOption exportOnly("export-only");
    const QCommandLineOption resume("resume");
    const QCommandLineOption fresh("fresh");
    p.addOptions({provider, city, keyword, county, noCounty, exTitle, exAddress, noLandline, requireContact,
                  dedup, key, endpointsFile, tickScale, output, wgs84, exportOnly, resume, fresh});
    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    o->exportOnly = p.isSet(exportOnly);
    o->resume = p.isSet(resume);
    o->fresh = p.isSet(fresh);
    if (int(o->exportOnly) + int(o->resume) + int(o->fresh) > 1) {
        *error = QStringLiteral("--export-only, --resume and --fresh exclude each other");
        return false;
    }
    // The run's own options come from the store with these two.
    const bool storedRun = o->exportOnly || o->resume;
    const ProviderEntry* entry = providerEntryByName(p.value(provider));
    o->providerCode = entry ? entry->traits.code : 0;
    if (storedRun && (p.isSet(provider) || p.isSet(city) || p.isSet(keyword))) {
        *error = QStringLiteral("--export-only and --resume take the run's options from the store: "
                                "give only --output (and --endpoints, --tick-scale, --tencent-key)");
        return false;
    }
    if (!storedRun && o->providerCode == 0) {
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
    if (p.isSet(county) && p.isSet(noCounty)) {
        *error = QStringLiteral("--county-level and --no-county-level exclude each other");
        return false;
    }
    o->countyLevel = !p.isSet(noCounty);
    o->excludeTitle = p.value(exTitle);
    o->excludeAddress = p.value(exAddress);
    o->noLandline = p.isSet(noLandline);
    o->requireContact = p.isSet(requireContact);
    const QString mode = p.isSet(dedup) ? p.value(dedup) : QStringLiteral("full");
    if (mode != QLatin1String("full") && mode != QLatin1String("phone")) {
        *error = QStringLiteral("--dedup must be full or phone");
        return false;
    }
    o->phoneDedup = mode == QLatin1String("phone");
    o->tencentKey = p.value(key);
    o->endpointsFile = p.value(endpointsFile);
    if (!o->endpointsFile.isEmpty() && !QFileInfo(o->endpointsFile).isFile()) {
        *error = QStringLiteral("endpoints file not found: %1").arg(o->endpointsFile);
        return false;
    }
    if (p.isSet(tickScale)) {
        bool ok = false;
        o->tickScale = p.value(tickScale).toDouble(&ok);
        if (!ok || o->tickScale <= 0) {
            *error = QStringLiteral("--tick-scale must be a positive number");
            return false;
        }
    }
    o->output = p.value(output);
    ExportFormat format;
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
    return true;
}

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
