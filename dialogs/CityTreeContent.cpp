/*
 * Builds a province-to-city tree from the lines of a region code table. The first node is always
 * the fixed group of four municipalities. A line containing "0000" with a six-digit code starts a
 * province node, and later lines that pass the position test add cities to the latest node.
 */
#include "dialogs/CityTreeContent.h"

#include "support/Text.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

// The first run of six ASCII digits, or an empty text.
QString firstCode(const QString& line) {
    static const QRegularExpression re(QStringLiteral("[0-9]{6}"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString nameWithoutCode(const QString& line, const QString& code) {
    QString name = line;
    name.remove(code);
    return trimWhite(name);
}

bool isMunicipality(const QString& name) {
    return name == QStringLiteral("北京市") || name == QStringLiteral("天津市") ||
           name == QStringLiteral("上海市") || name == QStringLiteral("重庆市");
}

} // namespace

CityTreeNode municipalityGroup() {
    return {kMunicipalityGroup,
            {QStringLiteral("北京市"), QStringLiteral("天津市"), QStringLiteral("上海市"),
             QStringLiteral("重庆市")}};
}

QList<CityTreeNode> cityTreeContent(const QStringList& tableLines) {
    QList<CityTreeNode> nodes{municipalityGroup()};
    // Starts at the municipality group, so city lines seen before any province line are appended
    // to it.
    qsizetype current = 0;
    for (const QString& line : tableLines) {
        if (line.contains(QStringLiteral("0000"))) {
            const QString code = firstCode(line);
            if (code.isEmpty())
                continue;
            QString name = nameWithoutCode(line, code);
            // Already listed in the first group, so no node is made and current is left unchanged.
            if (isMunicipality(name))
                continue;
            // These fragments are cut from the province name to shorten it.
            for (const char* part : {"自治区", "壮族", "维吾尔", "回族"})
                name.remove(QString::fromUtf8(part));
            nodes.append({name, {}});
            current = nodes.size() - 1;
            continue;
        }
        // A city line's first "00" sits at index 4 or its first "000" at index 3. For example,
        // "130100 石家庄市" passes because its first "00" is at 4.
        if (line.indexOf(QStringLiteral("00")) != 4 && line.indexOf(QStringLiteral("000")) != 3)
            continue;
        const QString code = firstCode(line);
        if (code.isEmpty())
            continue;
        const QString name = nameWithoutCode(line, code);
        // These two grouping entries are dropped rather than listed as cities.
        if (name == QStringLiteral("市辖区") || name == QStringLiteral("省直辖县级行政区划"))
            continue;
        nodes[current].cities.append(name);
    }
    return nodes;
}

} // namespace vantorel
