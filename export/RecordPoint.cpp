/*
 * Reads a record's coordinate texts in its data source's axis order and system, converts them to
 * WGS-84, and rounds degrees to six decimals.
 */
#include "export/RecordPoint.h"

#include <cmath>

namespace vantorel {

bool recordPoint(const StoredRecord& record, RecordPoint* point) {
    const SourceCoordinates source = sourceCoordinates(record.dataSource);
    if (source.system == CoordinateSystem::Unknown)
        return false;
    GeoPoint original;
    if (!parsePoint(record.x, record.y, source.latitudeFirst, &original))
        return false;
    point->system = source.system;
    point->original = original;
    point->wgs84 = toWgs84(source.system, original);
    return true;
}

QString degreesText(double degrees) {
    return QString::number(degreesRounded(degrees), 'f', 6);
}

double degreesRounded(double degrees) {
    // For example, 120.1234567 scales to 120123456.7, which rounds to 120123457 and gives
    // 120.123457.
    return std::round(degrees * 1e6) / 1e6;
}

} // namespace vantorel
