// The national division table (cityarea.txt): six-digit code, one space, the
// name; GBK with CRLF line ends. This reduces a city entry as typed or picked
// to a bare city name and expands a city into its districts, or all its
// county-level units, in table order.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

// The bare city name of an entry, or an empty text when none can be derived:
// the part after the first space when there is one; otherwise by length
// (2-3 characters: itself; 4: characters 3-4; 5: characters 3-5; else empty).
QString extractCityName(const QString& entry);

// The districts of the city in table order. With countyLevel every unit under
// the city (districts, counties, county-level cities); without it only names
// containing 区, cut after their last 区. "市辖区" placeholders never appear.
// Municipalities (北京, 天津, 上海, 重庆, with or without 市) take their
// districts from the "市辖区" block of their code. Unknown city: empty list.
QStringList districtsOfCity(const QString& cityName, const QStringList& table, bool countyLevel);

// Provincial units (codes ending in 0000) a whole table holds.
inline constexpr int kCityTableProvinces = 31;

// Reads cityarea.txt as GBK text split into lines. Returns false, with a
// readable reason in `error`, when the file is missing, cannot be read, or
// is not a whole table (see cityTableLines); `lines` is then untouched.
bool readCityTable(const QString& path, QStringList& lines, QString* error = nullptr);

// The lines of a table's bytes, or an empty list with the reason in *error
// when they are not a whole table: empty, ending inside a line, a line that
// is not GBK or not "six-digit code, one space, a name", or fewer than 31
// provincial lines (a file cut at a line end). A damaged table would
// otherwise quietly give cities no districts.
QStringList cityTableLines(const QByteArray& bytes, QString* error);

// The table embedded in the program (resource CITYAREA of type PRD), bytes.
QByteArray embeddedCityTable();

// Makes the embedded table visible to the resource system (":/PRD/CITYAREA").
// Call once before extractResourceToFile("CITYAREA", "PRD", ...).
void registerCityTableResource();

} // namespace vantorel
