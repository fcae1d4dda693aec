// Which city of the division table (cityarea.txt) a typed city entry
// stands for, by the same rules the task list uses to find its districts:
// the entry is reduced with extractCityName, and the first prefecture-level
// line whose name contains that text is the city ("州市" becomes "沧州市");
// the four municipalities are known with or without 市. Run start uses it to
// name the entries the table does not know and the partial names it
// completed, before a run is queued.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel {

struct CityLookup {
    QString entry;   // as typed, trimmed
    QString matched; // the table's city name; empty when the table has none
    bool known() const { return !matched.isEmpty(); }
    // The table completed a partial name: the city found is not simply the
    // entry, the entry with 市, or the city part of "省 市".
    bool completed() const;
};

// The table's city for one typed entry.
CityLookup lookUpCity(const QString& entry, const QStringList& table);

// Every entry of a city memo (lines or commas, as the task list splits
// them), in order.
QList<CityLookup> lookUpCities(const QString& memoText, const QStringList& table);

} // namespace vantorel
