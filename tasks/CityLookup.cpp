/*
 * Matches typed city entries against the division table's lines. Each entry is reduced with
 * extractCityName and matched to the first city line whose name part holds it, with
 * districtsOfCity as the fallback for cities without such a line. completed() then tells whether
 * the match only echoes the entry.
 */
#include "tasks/CityLookup.h"

#include "support/Text.h"
#include "tasks/CityTable.h"
#include "tasks/TaskList.h"

namespace vantorel {

bool CityLookup::completed() const {
    // Example: entry "沧州" is a prefix of "沧州市", so it is not completed. Entry "州市" is not a prefix
    // of "沧州市" and has no space, so it counts as completed.
    if (!known() || matched == entry || matched.startsWith(entry))
        return false;
    const qsizetype space = entry.indexOf(QLatin1Char(' '));
    return space < 0 || trimWhite(entry.mid(space)) != matched;
}

CityLookup lookUpCity(const QString& entry, const QStringList& table) {
    CityLookup out;
    out.entry = trimWhite(entry);
    QString name = extractCityName(out.entry);
    if (name.isEmpty())
        name = out.entry;
    if (name.isEmpty())
        return out;
    // The line the district search starts from (districtsOfCity): a city's
    // code ends in 00, a province's in 0000.
    for (const QString& line : table) {
        if (line.contains(QStringLiteral("00")) && line.contains(name) &&
            !line.contains(QStringLiteral("0000"))) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            // The name must appear in the name part after the space, not only somewhere else in
            // the line.
            if (space > 0 && line.mid(space + 1).contains(name)) {
                out.matched = trimWhite(line.mid(space + 1));
                return out;
            }
        }
    }
    // Municipalities have no city line of their own but districts.
    if (!districtsOfCity(name, table, true).isEmpty())
        out.matched = name;
    return out;
}

QList<CityLookup> lookUpCities(const QString& memoText, const QStringList& table) {
    QList<CityLookup> out;
    for (const QString& entry : splitMemoEntries(memoText))
        out << lookUpCity(entry, table);
    return out;
}

} // namespace vantorel
