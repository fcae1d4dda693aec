// The GCJ-02 offset is the published formula of the datum: two polynomial
// and sine series in the distance from (105 E, 35 N), scaled from metres to
// degrees on the Krasovsky 1940 ellipsoid. BD-09 adds a small rotation and a
// fixed shift to GCJ-02.
#include "support/Coordinates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {
// kBdFactor turns a degree value scaled by 3000 into radians for the BD-09 perturbation terms.
constexpr double kPi = std::numbers::pi;
constexpr double kKrasovskyA = 6378245.0;               // semi-major axis, metres
constexpr double kKrasovskyEe = 0.00669342162296594323; // first eccentricity squared
constexpr double kBdFactor = kPi * 3000.0 / 180.0;
constexpr double kWgs84MeanRadius = 6371008.8; // metres
constexpr double kInverseTolerance = 1e-9;     // degrees
// Caps invert(). If the tolerance is not met within 30 rounds, the last estimate is returned as it
// is.
constexpr int kInverseIterations = 30;

// x and y are degrees from (105 E, 35 N), as the caller subtracts them. The result is in metres
// and is turned into degrees by wgs84ToGcj02().
double offsetLat(double x, double y) {
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
    return r;
}

double offsetLng(double x, double y) {
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    return r;
}

// Solves forward(result) == target by fixed-point iteration. The forward
// maps are the identity plus an offset that changes slowly with position, so
// each step removes almost all of the remaining error.
template <class Forward> GeoPoint invert(GeoPoint target, GeoPoint start, Forward forward) {
    // The tolerance is tested before the update, so the point returned is the one whose forward
    // image was within 1e-9 degrees of the target.
    GeoPoint p = start;
    for (int i = 0; i < kInverseIterations; ++i) {
        const GeoPoint f = forward(p);
        const double dLng = f.lng - target.lng;
        const double dLat = f.lat - target.lat;
        if (std::fabs(dLng) < kInverseTolerance && std::fabs(dLat) < kInverseTolerance)
            break;
        p.lng -= dLng;
        p.lat -= dLat;
    }
    return p;
}
} // namespace

// Labels must match exactly. Only Tencent writes latitude first. Any other label gives the
// default: Unknown, longitude first.
SourceCoordinates sourceCoordinates(const QString& label) {
    if (label == QStringLiteral("高德"))
        return {CoordinateSystem::Gcj02, false};
    if (label == QStringLiteral("腾讯"))
        return {CoordinateSystem::Gcj02, true};
    if (label == QStringLiteral("百度"))
        return {CoordinateSystem::Bd09, false};
    if (label == QStringLiteral("天地图"))
        return {CoordinateSystem::Cgcs2000, false};
    return {};
}

QString coordinateSystemName(CoordinateSystem system) {
    switch (system) {
    case CoordinateSystem::Wgs84:
        return QStringLiteral("WGS-84");
    case CoordinateSystem::Cgcs2000:
        return QStringLiteral("CGCS2000");
    case CoordinateSystem::Gcj02:
        return QStringLiteral("GCJ-02");
    case CoordinateSystem::Bd09:
        return QStringLiteral("BD-09");
    case CoordinateSystem::Unknown:
        break;
    }
    return QString();
}

bool outOfChina(GeoPoint p) {
    // Comparisons are strict, so a point exactly on an edge of the box counts as inside and is
    // shifted.
    return p.lng < 72.004 || p.lng > 137.8347 || p.lat < 0.8293 || p.lat > 55.8271;
}

GeoPoint wgs84ToGcj02(GeoPoint p) {
    if (outOfChina(p))
        return p;
    double dLat = offsetLat(p.lng - 105.0, p.lat - 35.0);
    double dLng = offsetLng(p.lng - 105.0, p.lat - 35.0);
    const double radLat = p.lat / 180.0 * kPi;
    double magic = std::sin(radLat);
    magic = 1.0 - kKrasovskyEe * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // Metres become degrees: latitude through the meridian radius of curvature a(1-e²)/(1-e²
    // sin²φ)^1.5, and longitude through the prime-vertical radius a/√(1-e² sin²φ) times cos φ.
    dLat = (dLat * 180.0) / ((kKrasovskyA * (1.0 - kKrasovskyEe)) / (magic * sqrtMagic) * kPi);
    dLng = (dLng * 180.0) / (kKrasovskyA / sqrtMagic * std::cos(radLat) * kPi);
    return {p.lng + dLng, p.lat + dLat};
}

GeoPoint gcj02ToWgs84(GeoPoint p) {
    if (outOfChina(p))
        return p;
    // The GCJ-02 point itself is the starting guess, since the offset is at most a few hundred
    // metres.
    return invert(p, p, wgs84ToGcj02);
}

GeoPoint gcj02ToBd09(GeoPoint p) {
    // Works in polar form about the origin: the radius and the angle each get a small
    // perturbation, then the point is shifted east and north.
    const double z = std::sqrt(p.lng * p.lng + p.lat * p.lat) + 0.00002 * std::sin(p.lat * kBdFactor);
    const double theta = std::atan2(p.lat, p.lng) + 0.000003 * std::cos(p.lng * kBdFactor);
    return {z * std::cos(theta) + 0.0065, z * std::sin(theta) + 0.006};
}

GeoPoint bd09ToGcj02(GeoPoint p) {
    // The usual closed-form reversal is off by up to a few decimetres; it is
    // the starting point of the iteration.
    const double x = p.lng - 0.0065;
    // The shift is undone first, and the perturbations are evaluated at the shifted point rather
    // than the BD-09 one.
    const double y = p.lat - 0.006;
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kBdFactor);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kBdFactor);
    return invert(p, GeoPoint{z * std::cos(theta), z * std::sin(theta)}, gcj02ToBd09);
}

GeoPoint toWgs84(CoordinateSystem system, GeoPoint p) {
    switch (system) {
    case CoordinateSystem::Gcj02:
        return gcj02ToWgs84(p);
    case CoordinateSystem::Bd09:
        // BD-09 always passes through GCJ-02, in reverse order in fromWgs84().
        return gcj02ToWgs84(bd09ToGcj02(p));
    case CoordinateSystem::Unknown:
    case CoordinateSystem::Wgs84:
    case CoordinateSystem::Cgcs2000:
        break;
    }
    return p;
}

GeoPoint fromWgs84(CoordinateSystem system, GeoPoint p) {
    switch (system) {
    case CoordinateSystem::Gcj02:
        return wgs84ToGcj02(p);
    case CoordinateSystem::Bd09:
        return gcj02ToBd09(wgs84ToGcj02(p));
    case CoordinateSystem::Unknown:
    case CoordinateSystem::Wgs84:
    case CoordinateSystem::Cgcs2000:
        break;
    }
    return p;
}

double distanceMetres(GeoPoint a, GeoPoint b) {
    const double toRad = kPi / 180.0;
    const double dLat = (b.lat - a.lat) * toRad;
    const double dLng = (b.lng - a.lng) * toRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.lat * toRad) *
                                                                   std::cos(b.lat * toRad) *
                                                                   std::sin(dLng / 2) * std::sin(dLng / 2);
    // std::min keeps asin's argument at most 1 when rounding pushes sqrt(h) just over it for
    // near-antipodal points.
    return 2.0 * kWgs84MeanRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

bool parsePoint(const QString& x, const QString& y, bool latitudeFirst, GeoPoint* point) {
    bool okX = false;
    bool okY = false;
    const double first = x.trimmed().toDouble(&okX);
    const double second = y.trimmed().toDouble(&okY);
    if (!okX || !okY || !std::isfinite(first) || !std::isfinite(second))
        return false;
    // With latitudeFirst, X="39.9" and Y="116.4" give lng 116.4 and lat 39.9. On any false return
    // *point is left untouched.
    const GeoPoint p = latitudeFirst ? GeoPoint{second, first} : GeoPoint{first, second};
    if (p.lng == 0 || p.lat == 0 || std::fabs(p.lng) > 180 || std::fabs(p.lat) > 90)
        return false;
    *point = p;
    return true;
}

} // namespace vantorel
