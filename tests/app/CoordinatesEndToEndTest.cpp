// vantorel-collect end to end into the map formats: a Tianditu and a Tencent
// collection exported to .geojson and read back, each feature a WGS-84 point
// longitude first whatever the service's order and system; the WGS-84
// columns of a CSV asked for with --wgs84.
#include "support/Coordinates.h"
#include "tests/app/CollectorRunner.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// One feature as read back: its geometry's two coordinates as a point, first number as longitude,
// and its properties object, which holds the grid's columns.
struct Feature {
    GeoPoint point;
    QJsonObject properties;
};

// The features of a GeoJSON file by title, each checked to be a Point of
// two numbers.
QMap<QString, Feature> readFeatures(const QString& file) {
    // Failures here are EXPECTs, not ASSERTs, so a broken file still returns whatever features
    // could be read, and the caller's comparison of titles reports what is missing.
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(doc.object()["type"].toString(), "FeatureCollection");
    QMap<QString, Feature> features;
    for (const QJsonValue& v : doc.object()["features"].toArray()) {
        const QJsonObject geometry = v.toObject()["geometry"].toObject();
        EXPECT_EQ(geometry["type"].toString(), "Point");
        const QJsonArray c = geometry["coordinates"].toArray();
        EXPECT_TRUE(c.size() == 2 && c[0].isDouble() && c[1].isDouble());
        const QJsonObject properties = v.toObject()["properties"].toObject();
        // Keyed by title, a second feature with the same title replaces the first.
        features.insert(properties["标题名称"].toString(), {{c[0].toDouble(), c[1].toDouble()}, properties});
    }
    return features;
}

TEST(CoordinatesEndToEnd, TiandituCollectionToGeoJsonKeepsItsPointsAndCountsTheRest) {
    FakeMapServices services;
    // The third listing has no coordinates (its last field is false), so only two of the three can
    // become features.
    services.setPois("杭州市", "餐饮",
                     {{"楼外楼", "0571-87969023", "孤山路30号", 120.14, 30.25},
                      {"知味观", "13905710002", "仁和路83号", 120.16, 30.26},
                      {"无坐标店", "13905710003", "某路", 0, 0, false}});
    Collector collector(services);
    const QStringList args = {"--provider", "tianditu", "--city", "杭州市", "--keyword", "餐饮"};
    const CollectorRun run = collector.run(args, "out.geojson");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    ASSERT_TRUE(run.fileWritten);
    EXPECT_TRUE(run.stderrText.contains("wrote 2 records") &&
                run.stderrText.contains("1 without coordinates"))
        << run.stderrText.toStdString();

    const QMap<QString, Feature> features = readFeatures(run.outputPath);
    // QMap keys come back sorted, so this list is in key order, not in the service's order.
    ASSERT_EQ(features.keys(), (QStringList{"楼外楼", "知味观"}));
    // CGCS2000 is taken as WGS-84: the points are the service's own.
    EXPECT_EQ(features["楼外楼"].point, (GeoPoint{120.14, 30.25}));
    EXPECT_EQ(features["知味观"].point, (GeoPoint{120.16, 30.26}));
    const QJsonObject p = features["楼外楼"].properties;
    EXPECT_EQ(p["数据源"].toString(), "天地图");
    EXPECT_EQ(p["原始坐标系"].toString(), "CGCS2000");
    // The grid's text is the service's own value, unpadded; the WGS-84 columns below have six
    // decimals.
    EXPECT_EQ(p["坐标"].toString(), "120.14,30.25");
    EXPECT_EQ(p["座机"].toString(), "0571-87969023");
    EXPECT_EQ(p["城市"].toString(), "杭州市");

    // The same collection to CSV with the WGS-84 columns.
    const CollectorRun csv = collector.run(args + QStringList{"--wgs84"}, "out.csv");
    ASSERT_EQ(csv.exitCode, 0) << csv.stderrText.toStdString();
    // The CSV keeps all three listings, the one without coordinates included; it is the third row.
    ASSERT_EQ(csv.rows.size(), 3);
    // mid(10) skips the ten columns of kHeader, leaving the two WGS-84 columns.
    EXPECT_EQ(csv.rows[0].mid(10), (QStringList{"120.140000", "30.250000"}));
    EXPECT_EQ(csv.rows[2].value(1), "无坐标店");
    EXPECT_EQ(csv.rows[2].mid(10), (QStringList{"", ""}));
}

TEST(CoordinatesEndToEnd, TencentCollectionToGeoJsonIsConvertedAndLongitudeFirst) {
    FakeMapServices services;
    // Published GCJ-02 points with their WGS-84 (see the coordinates tests).
    services.setPois("北京市", "餐饮",
                     {{"东城店", "13800001111", "东城路", 116.4074002, 39.9042136},
                      {"天安门店", "13800002222", "长安街", 116.41024449916938, 39.91640428150164},
                      {"无位置店", "13800003333", "某路", 0, 0, false}});
    Collector collector(services);
    const CollectorRun run =
        collector.run({"--provider", "tencent", "--city", "北京市", "--keyword", "餐饮", "--tencent-key",
                       FakeMapServices::validTencentKey(), "--no-county-level"},
                      "out.geojson");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("wrote 2 records") &&
                run.stderrText.contains("1 without coordinates"))
        << run.stderrText.toStdString();

    const QMap<QString, Feature> features = readFeatures(run.outputPath);
    ASSERT_EQ(features.keys(), (QStringList{"东城店", "天安门店"}));
    // Each point as the GeoJSON must give it (converted to WGS-84), and as the service gave it
    // (GCJ-02) in the raw properties.
    const struct {
        QString title;
        GeoPoint wgs84;
        GeoPoint gcj02;
    } expected[] = {
        {"东城店", {116.4011517, 39.9028057}, {116.4074002, 39.9042136}},
        {"天安门店", {116.404, 39.915}, {116.41024449916938, 39.91640428150164}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title.toStdString());
        const Feature& f = features[e.title];
        // The conversion is numeric, so the point is checked to within a metre rather than for
        // equality.
        EXPECT_LT(distanceMetres(f.point, e.wgs84), 1.0) << f.point.lng << "," << f.point.lat;
        EXPECT_EQ(f.properties["数据源"].toString(), "腾讯");
        EXPECT_EQ(f.properties["原始坐标系"].toString(), "GCJ-02");
        // The provider writes 15 significant digits.
        EXPECT_NEAR(f.properties["原始经度"].toDouble(), e.gcj02.lng, 1e-12);
        EXPECT_NEAR(f.properties["原始纬度"].toDouble(), e.gcj02.lat, 1e-12);
        // The grid's text keeps the service's latitude-first order.
        EXPECT_TRUE(f.properties["坐标"].toString().startsWith("39.9"))
            << f.properties["坐标"].toString().toStdString();
    }
}

TEST(CoordinatesEndToEnd, MapSuffixesAreAcceptedAndOthersRefused) {
    FakeMapServices services;
    services.setPois("杭州市", "餐饮", {{"楼外楼", "0571-87969023", "孤山路30号", 120.14, 30.25}});
    Collector collector(services);
    const QStringList args = {"--provider", "tianditu", "--city", "杭州市", "--keyword", "餐饮"};
    const CollectorRun kml = collector.run(args, "out.kml");
    ASSERT_EQ(kml.exitCode, 0) << kml.stderrText.toStdString();
    QFile f(kml.outputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // KML writes longitude first with six decimals, the same form as the CSV's WGS-84 columns.
    EXPECT_TRUE(text.contains("<coordinates>120.140000,30.250000</coordinates>")) << text.toStdString();

    const CollectorRun json = collector.run(args, "out.json");
    // Exit 2 is a refusal of the arguments; the message names the two map suffixes that are
    // accepted.
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_TRUE(json.stderrText.contains(".geojson or .kml")) << json.stderrText.toStdString();
}

} // namespace
