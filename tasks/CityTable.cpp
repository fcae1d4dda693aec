#include "tasks/CityTable.h"

#include "support/GbkCodec.h"
#include "support/Text.h"

#include <QFile>
#include <QRegularExpression>

// The embedded table lives in this library's resource file; static libraries
// need the explicit initialiser.
static void initCityResource() { Q_INIT_RESOURCE(cityarea); }

namespace vantorel {

namespace {

// "\s" and "\S" in the ASCII sense: a Chinese character is never white space.
const QRegularExpression& countyPattern() {
    static const QRegularExpression re(QStringLiteral("[\\t\\n\\x0B\\f\\r ][^\\t\\n\\x0B\\f\\r ]+"));
    return re;
}

const QRegularExpression& districtPattern() {
    static const QRegularExpression re(QStringLiteral("[\\t\\n\\x0B\\f\\r ][^\\t\\n\\x0B\\f\\r ]+区"));
    return re;
}

const QRegularExpression& codePattern() {
    static const QRegularExpression re(QStringLiteral("[0-9]{6}"));
    return re;
}

void takeName(const QString& line, const QRegularExpression& pattern, QStringList& out) {
    const QRegularExpressionMatch m = pattern.match(trimWhite(line));
    if (!m.hasMatch())
        return;
    const QString name = trimWhite(m.captured(0));
    if (!name.contains(QStringLiteral("市辖区")))
        out << name;
}

QString municipalityPrefix(const QString& city) {
    static const struct {
        const char16_t* name;
        const char* prefix;
    } kMunicipalities[] = {
        {u"北京", "1101"}, {u"天津", "1201"}, {u"重庆", "5001"}, {u"上海", "3101"}};
    for (const auto& m : kMunicipalities) {
        const QString name = QString::fromUtf16(m.name);
        if (city == name || city == name + QStringLiteral("市"))
            return QLatin1String(m.prefix);
    }
    return {};
}

} // namespace

QString extractCityName(const QString& entry) {
    const QString t = trimWhite(entry);
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    if (space >= 0)
        return trimWhite(t.mid(space));
    switch (t.size()) {
    case 2:
    case 3: return t;
    case 4: return t.mid(2, 2);
    case 5: return t.mid(2, 3);
    default: return {};
    }
}

QStringList districtsOfCity(const QString& cityName, const QStringList& table, bool countyLevel) {
    QStringList result;
    const QRegularExpression& pattern = countyLevel ? countyPattern() : districtPattern();
    QString prefix = municipalityPrefix(cityName);

    if (!prefix.isEmpty()) {
        for (const QString& line : table)
            if (line.startsWith(prefix))
                takeName(line, pattern, result);
    }

    for (const QString& line : table) {
        if (prefix.isEmpty()) {
            if (line.contains(QStringLiteral("00")) && line.contains(cityName) &&
                !line.contains(QStringLiteral("0000"))) {
                const QRegularExpressionMatch code = codePattern().match(line);
                if (code.hasMatch())
                    prefix = code.captured(0).left(4);
            }
            continue;
        }
        if (!line.contains(prefix))
            break;
        takeName(line, pattern, result);
    }
    return result;
}

bool readCityTable(const QString& path, QStringList& lines, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString text = fromGbk(file.readAll());
    lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return true;
}

void registerCityTableResource() { initCityResource(); }

QByteArray embeddedCityTable() {
    initCityResource();
    QFile file(QStringLiteral(":/PRD/CITYAREA"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace vantorel
