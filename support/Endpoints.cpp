#include "support/Endpoints.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace vantorel {

namespace {
Endpoints& current() {
    static Endpoints table = Endpoints::fromEnvironment();
    return table;
}

void overrideFrom(QSettings& ini, const char* key, QString& field) {
    const QString value = ini.value(QLatin1String(key)).toString().trimmed();
    if (!value.isEmpty()) {
        field = value;
        while (field.endsWith(QLatin1Char('/')))
            field.chop(1);
    }
}
} // namespace

Endpoints Endpoints::fromFile(const QString& iniPath) {
    Endpoints table;
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return table;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("endpoints"));
    overrideFrom(ini, "gaode", table.gaode);
    overrideFrom(ini, "qihoo360", table.qihoo360);
    overrideFrom(ini, "baidu", table.baidu);
    overrideFrom(ini, "sogou", table.sogou);
    overrideFrom(ini, "tencent", table.tencent);
    overrideFrom(ini, "tuba", table.tuba);
    overrideFrom(ini, "tianditu", table.tianditu);
    ini.endGroup();
    return table;
}

Endpoints Endpoints::fromEnvironment() {
    return fromFile(qEnvironmentVariable("VANTOREL_ENDPOINTS"));
}

QString Endpoints::byKey(const QString& key) const {
    const struct {
        const char* key;
        const QString Endpoints::*field;
    } kKeys[] = {{"gaode", &Endpoints::gaode}, {"qihoo360", &Endpoints::qihoo360}, {"baidu", &Endpoints::baidu},
                 {"sogou", &Endpoints::sogou}, {"tencent", &Endpoints::tencent},   {"tuba", &Endpoints::tuba},
                 {"tianditu", &Endpoints::tianditu}};
    for (const auto& k : kKeys)
        if (key == QLatin1String(k.key))
            return this->*(k.field);
    return {};
}

QString Endpoints::hostOf(const QString& baseUrl) {
    const QUrl url(baseUrl);
    QString host = url.host();
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

const Endpoints& endpoints() { return current(); }

void setEndpoints(const Endpoints& table) { current() = table; }

} // namespace vantorel
