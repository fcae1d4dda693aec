#include "app/CollectorOptions.h"

#include "providers/ProviderTable.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace vantorel {

QString CollectorOptions::usage() {
    return QStringLiteral(
        "usage: vantorel-collect --provider {gaode|360|baidu|sogou|tencent|tuba|tianditu}\n"
        "                        --city TEXT [--city TEXT ...] --keyword TEXT [--keyword TEXT ...]\n"
        "                        [--county-level | --no-county-level]\n"
        "                        [--exclude-title \"w1 w2\"] [--exclude-address \"w1 w2\"]\n"
        "                        [--no-landline] [--require-contact] [--dedup full|phone]\n"
        "                        [--tencent-key KEY] [--endpoints FILE] [--tick-scale F]\n"
        "                        --output FILE.csv|FILE.xlsx|FILE.vcf\n");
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
    p.addOptions({provider, city, keyword, county, noCounty, exTitle, exAddress, noLandline, requireContact, dedup,
                  key, endpointsFile, tickScale, output});
    if (!p.parse(arguments)) {
        *error = p.errorText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    const ProviderEntry* entry = providerEntryByName(p.value(provider));
    o->providerCode = entry ? entry->traits.code : 0;
    if (o->providerCode == 0) {
        *error = QStringLiteral("--provider must be one of gaode, 360, baidu, sogou, tencent, tuba, tianditu");
        return false;
    }
    o->cities = p.values(city);
    o->keywords = p.values(keyword);
    if (o->cities.isEmpty() || o->keywords.isEmpty()) {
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
    const QString suffix = QFileInfo(o->output).suffix().toLower();
    if (o->output.isEmpty() || (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx") &&
                                suffix != QLatin1String("vcf"))) {
        *error = QStringLiteral("--output must name a .csv, .xlsx or .vcf file");
        return false;
    }
    return true;
}

} // namespace vantorel
