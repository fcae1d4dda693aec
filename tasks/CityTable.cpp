/*
 * Reads and checks the GBK division table, then answers city questions from its lines.
 * extractCityName cuts an entry down to a city name. districtsOfCity finds the city's four-digit
 * code prefix and collects the unit names on the lines that carry it. The three patterns are built
 * once, on first use, and shared by every call.
 */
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

// On a "code name" line the pattern matches the space plus the name, so "130902 新华区" gives "新华区".
// A line with no match adds nothing.
void takeName(const QString& line, const QRegularExpression& pattern, QStringList& out) {
    const QRegularExpressionMatch m = pattern.match(trimWhite(line));
    if (!m.hasMatch())
        return;
    const QString name = trimWhite(m.captured(0));
    if (!name.contains(QStringLiteral("市辖区")))
        out << name;
}

// Only the four municipalities map to a fixed prefix. Any other name gives an empty text, which
// makes districtsOfCity search the table for a city line.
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
    // Examples: "河北沧州" gives "沧州" and "河北沧州市" gives "沧州市". A single character, or six or more,
    // gives an empty text.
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

    // A city line contains 00 and the name but not 0000. Its first six-digit run, e.g. 130900,
    // gives the prefix 1309, and the city line itself is skipped. From then on each line is taken
    // while it contains the prefix, so a city's units must follow it without a gap. For a
    // municipality the prefix is already set, and this loop stops at the first line without it.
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
    QString ignored;
    // cityTableLines writes through error without checking it, so a null pointer is replaced by a
    // local string.
    if (!error)
        error = &ignored;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QStringList read = cityTableLines(bytes, error);
    if (read.isEmpty())
        return false;
    lines = read;
    return true;
}

QStringList cityTableLines(const QByteArray& bytes, QString* error) {
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the file is empty");
        return {};
    }
    // A file cut short while it was copied ends inside a line.
    if (!bytes.endsWith('\n')) {
        *error = QStringLiteral("the file ends inside a line: it looks truncated");
        return {};
    }
    const QString text = fromGbk(bytes);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The bytes end in a line break, so the split always leaves one empty last piece: "A\r\nB\r\n"
    // gives A, B and an empty text.
    lines.removeLast();  // after the final line break
    static const QRegularExpression linePattern(QStringLiteral("^[0-9]{6} [^\\t\\n\\x0B\\f\\r ]+$"));
    int provinces = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // A line holding U+FFFD is refused as not GBK text. Line numbers in the messages count
        // from 1.
        if (line.contains(QChar(QChar::ReplacementCharacter))) {
            *error = QStringLiteral("line %1 is not GBK text").arg(i + 1);
            return {};
        }
        if (!linePattern.match(line).hasMatch()) {
            *error = QStringLiteral("line %1 is not a six-digit code, a space and a name: \"%2\"")
                         .arg(i + 1)
                         .arg(line.left(40));
            return {};
        }
        // Codes whose digits 3 to 6 are 0000, such as 130000, count as provinces.
        provinces += line.mid(2, 4) == QLatin1String("0000");
    }
    // A file cut at a line end is caught by what it lacks: every province
    // comes with its own line.
    if (provinces < kCityTableProvinces) {
        *error = QStringLiteral("it holds %1 of the %2 provinces: it looks truncated")
                     .arg(provinces)
                     .arg(kCityTableProvinces);
        return {};
    }
    return lines;
}

void registerCityTableResource() { initCityResource(); }

QByteArray embeddedCityTable() {
    // The resource is registered before it is opened. A resource that cannot be opened gives empty
    // bytes.
    initCityResource();
    QFile file(QStringLiteral(":/PRD/CITYAREA"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace vantorel
