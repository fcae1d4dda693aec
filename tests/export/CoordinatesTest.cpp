// Conversions between WGS-84, GCJ-02 and BD-09 against published reference
// points, with the error in metres, and the reading of a record's texts.
#include "support/Coordinates.h"

#include <QList>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

std::string show(GeoPoint p) {
    return QString("%1,%2").arg(p.lng, 0, 'f', 7).arg(p.lat, 0, 'f', 7).toStdString();
}

// Published reference points, one row per place, with how close the open
// GCJ-02 formula is held to each. The city centres come in all three systems
// to 1e-7 degrees (about 1 cm) from the city table in the test data of an
// independent open conversion library (gcoord,
// test/fixtures/china-cities.json); its GCJ-02 values differ from the open
// formula by 0.6 to 0.75 m throughout (the services' own conversion adds a
// small perturbation that the open formula leaves out), so WGS-84 <-> GCJ-02
// is held to 1 m of them and GCJ-02 <-> BD-09, which is exact, to 5 cm. The
// point published with the formula itself (coordtransform's example, also in
// hutool's tests) is met to the millimetre; points outside China must not
// move at all.
struct Reference {
    const char* place;
    GeoPoint wgs84, gcj02, bd09;
    double gcjMetres; // limit of the WGS-84 <-> GCJ-02 steps
    bool hasBd09;
};
constexpr double kBdMetres = 0.05;
const Reference kReferences[] = {
    {"北京 东城区",
     {116.4011517, 39.9028057},
     {116.4074002, 39.9042136},
     {116.4137852, 39.9105355},
     1.0,
     true},
    {"上海 黄浦区",
     {121.4691633, 31.2323443},
     {121.4737061, 31.2304194},
     {121.4802435, 31.2363541},
     1.0,
     true},
    {"广州 越秀区", {113.2590543, 23.131788}, {113.2643859, 23.1291146}, {113.2708188, 23.135343}, 1.0, true},
    {"乌鲁木齐 水磨沟区",
     {87.6140048, 43.824388},
     {87.6168579, 43.8255962},
     {87.6232918, 43.8317719},
     1.0,
     true},
    {"三亚", {109.507813, 18.2545417}, {109.5119135, 18.2528524}, {109.5184703, 18.2585878}, 1.0, true},
    {"大兴安岭 塔河县",
     {124.7038236, 52.3338635},
     {124.7115324, 52.3352664},
     {124.7180582, 52.3412419},
     1.0,
     true},
    {"北京 (formula example)", {116.404, 39.915}, {116.41024449916938, 39.91640428150164}, {}, 0.001, false},
    {"Tokyo", {139.6917, 35.6895}, {139.6917, 35.6895}, {}, 0, false},
    {"London", {-0.1276, 51.5072}, {-0.1276, 51.5072}, {}, 0, false},
    {"Moscow (north of the box)", {37.6173, 55.7558}, {37.6173, 55.7558}, {}, 0, false},
    {"Sydney", {151.2093, -33.8688}, {151.2093, -33.8688}, {}, 0, false},
};

TEST(Coordinates, ReferencePointsBothDirectionsWithinTheirErrorInMetres) {
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(r.place);
        struct Step {
            const char* step;
            GeoPoint got, want;
            double limit;
        };
        QList<Step> steps = {
            {"WGS-84 -> GCJ-02", wgs84ToGcj02(r.wgs84), r.gcj02, r.gcjMetres},
            {"GCJ-02 -> WGS-84", gcj02ToWgs84(r.gcj02), r.wgs84, r.gcjMetres},
            {"GCJ-02 (service) -> WGS-84", toWgs84(CoordinateSystem::Gcj02, r.gcj02), r.wgs84, r.gcjMetres},
        };
        if (r.hasBd09) {
            steps += {
                {"GCJ-02 -> BD-09", gcj02ToBd09(r.gcj02), r.bd09, kBdMetres},
                {"BD-09 -> GCJ-02", bd09ToGcj02(r.bd09), r.gcj02, kBdMetres},
                {"WGS-84 -> BD-09", fromWgs84(CoordinateSystem::Bd09, r.wgs84), r.bd09,
                 r.gcjMetres + kBdMetres},
                {"BD-09 (service) -> WGS-84", toWgs84(CoordinateSystem::Bd09, r.bd09), r.wgs84,
                 r.gcjMetres + kBdMetres},
            };
        }
        for (const Step& s : steps) {
            const double error = distanceMetres(s.got, s.want);
            EXPECT_LE(error, s.limit) << s.step << ": got " << show(s.got) << ", want " << show(s.want)
                                      << ", off " << error << " m";
        }
        EXPECT_EQ(outOfChina(r.wgs84), r.gcjMetres == 0);
        // Tianditu's CGCS2000 is taken as it is.
        EXPECT_EQ(toWgs84(CoordinateSystem::Cgcs2000, r.wgs84), r.wgs84);
    }
}

// Our inverses against our forward formulas: the half metre promised is met
// with a wide margin everywhere in the box, the far west and the north east
// included, not only at the reference cities.
TEST(Coordinates, InversesRoundTripAcrossTheWholeCountry) {
    double worst = 0;
    for (double lng = 73.5; lng <= 135.0; lng += 1.5) {
        for (double lat = 18.0; lat <= 53.5; lat += 1.5) {
            const GeoPoint p{lng, lat};
            worst = std::max(worst, distanceMetres(gcj02ToWgs84(wgs84ToGcj02(p)), p));
            worst = std::max(worst, distanceMetres(bd09ToGcj02(gcj02ToBd09(p)), p));
        }
    }
    EXPECT_LT(worst, 0.01);
}

TEST(Coordinates, ParsesARecordsTextsInTheSourcesOrder) {
    const struct {
        QString x, y;
        bool latitudeFirst;
        bool ok;
        GeoPoint point;
    } cases[] = {
        {"120.15", "30.28", false, true, {120.15, 30.28}},
        {" 120.15 ", "30.28\t", false, true, {120.15, 30.28}},
        {"30.28", "120.15", true, true, {120.15, 30.28}}, // Tencent: latitude in X
        {"-74.006", "40.7128", false, true, {-74.006, 40.7128}},
        {"", "30.28", false, false, {}},
        {"120.15", "", false, false, {}},
        {"0", "116.31", true, false, {}}, // Tencent's "0" for a missing latitude
        {"0", "0", false, false, {}},
        {"12958000.5", "3503000.2", false, false, {}}, // projected metres, not degrees
        {"30.28", "120.15", false, false, {}},         // latitude-first text read longitude-first
        {"120,15", "30.28", false, false, {}},
        {"nan", "30", false, false, {}},
        {"abc", "30", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.x + "|" + c.y).toStdString());
        GeoPoint p{-1, -1};
        EXPECT_EQ(parsePoint(c.x, c.y, c.latitudeFirst, &p), c.ok);
        if (c.ok) {
            EXPECT_EQ(p, c.point);
        }
    }
}

} // namespace
