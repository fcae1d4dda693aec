// Where a stored record lies on a map: its coordinates read in the order and
// system of its data source, and the same point in WGS-84, as the map formats
// and the WGS-84 columns write it.
#pragma once

#include "results/StoredRecord.h"
#include "support/Coordinates.h"

#include <QString>

namespace vantorel {

struct RecordPoint {
    CoordinateSystem system = CoordinateSystem::Unknown; // of the source
    GeoPoint original;                                   // as the source gave it, longitude first
    GeoPoint wgs84;
};

// False when the record has no usable point: no coordinates, a data source
// whose coordinate system is not known, or texts that are not degrees
// (parsePoint).
bool recordPoint(const StoredRecord& record, RecordPoint* point);

// Names of the fields the map formats add to the grid's: the source's
// coordinate system ("GCJ-02", ...) and its own longitude and latitude.
inline const QString kOriginalSystemField = QStringLiteral("原始坐标系");
inline const QString kOriginalLngField = QStringLiteral("原始经度");
inline const QString kOriginalLatField = QStringLiteral("原始纬度");

// Degrees as written to every export: fixed with six decimals (about 0.1 m,
// the precision RFC 7946 recommends).
QString degreesText(double degrees);
// The same value rounded as a number, for JSON.
double degreesRounded(double degrees);

} // namespace vantorel
