// Map coordinates of the services and their conversion to WGS-84, the system
// GPS receivers, GIS programs and web maps outside China use.
//
// The services answer in different systems: Gaode and Tencent in GCJ-02 (the
// state's obfuscated datum, WGS-84 shifted by a smooth nonlinear offset of
// up to several hundred metres), Baidu in BD-09 (a further rotation and shift
// of GCJ-02, applied after our Mercator-to-degrees conversion), Tianditu in
// CGCS2000 (the national geodetic system, within centimetres of WGS-84, so it
// is taken as WGS-84). Sogou, 360 and Tuba records carry no coordinates.
//
// GCJ-02 applies inside China only: a point outside the coarse box that the
// common conversions use (longitude 72.004..137.8347, latitude
// 0.8293..55.8271) is the same in GCJ-02 and WGS-84. The box also covers
// neighbours (the Korean peninsula, parts of Mongolia and of South-East
// Asia); the services return points there rarely, and they are shifted like
// Chinese ones.
//
// The forward conversions (WGS-84 to GCJ-02, GCJ-02 to BD-09) are closed
// formulas. Their inverses have none: they are solved by iteration until the
// point converted forward lands within 1e-9 degrees (about 0.1 mm) of its
// target, so a round trip loses far less than the 0.5 m the exports promise.
//
// Every function is pure and re-entrant.
#pragma once

#include <QString>

namespace vantorel {

enum class CoordinateSystem {
    Unknown, // no coordinates, or a source whose system is not known
    Wgs84,
    Cgcs2000, // treated as WGS-84
    Gcj02,
    Bd09,
};

struct GeoPoint {
    double lng = 0; // degrees east
    double lat = 0; // degrees north

    bool operator==(const GeoPoint&) const = default;
};

// How a source writes its coordinates into a record's X and Y texts.
struct SourceCoordinates {
    CoordinateSystem system = CoordinateSystem::Unknown;
    bool latitudeFirst = false; // X holds the latitude (Tencent)
};

// The coordinates of the records a service's data-source label marks ("高德",
// "腾讯", "百度", "天地图"); Unknown for every other label.
SourceCoordinates sourceCoordinates(const QString& dataSourceLabel);

// The system's usual name: "WGS-84", "CGCS2000", "GCJ-02", "BD-09"; empty for
// Unknown.
QString coordinateSystemName(CoordinateSystem system);

// True when the point lies outside the box in which GCJ-02 is applied.
bool outOfChina(GeoPoint point);

GeoPoint wgs84ToGcj02(GeoPoint point);
GeoPoint gcj02ToWgs84(GeoPoint point);
GeoPoint gcj02ToBd09(GeoPoint point);
GeoPoint bd09ToGcj02(GeoPoint point);

// A point of the given system in WGS-84, and back. Unknown, Wgs84 and
// Cgcs2000 points are returned unchanged.
GeoPoint toWgs84(CoordinateSystem system, GeoPoint point);
GeoPoint fromWgs84(CoordinateSystem system, GeoPoint point);

// Great-circle distance in metres on a sphere of the WGS-84 mean radius
// (haversine); accurate to a fraction of a percent, plenty for errors of
// metres.
double distanceMetres(GeoPoint a, GeoPoint b);

// Reads a record's X and Y texts as the source wrote them. False when either
// text is not a plain decimal number, the values are outside [-180, 180] x
// [-90, 90], or either is exactly 0 (the services write "0" for a value they
// do not have; no listing of theirs lies on the equator or the prime
// meridian).
bool parsePoint(const QString& x, const QString& y, bool latitudeFirst, GeoPoint* point);

} // namespace vantorel
