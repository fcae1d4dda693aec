// The map exports read back: the GeoJSON parsed as JSON and checked feature
// by feature, the KML parsed by an XML reader. The store holds one record of
// every source that has coordinates (Tencent's latitude first), and records
// whose coordinates are missing, of an unknown system, or not degrees.
#include "export/Exporter.h"
#include "results/RecordStore.h"
#include "support/Coordinates.h"
#include "tasks/DBconn.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Builds a stored record in which every field except title, source and coordinates is fixed, so a
// test can rebuild the expected values from the title alone. The address is the title plus a fixed
// suffix. The keyword carries a trailing space that the GeoJSON test expects the export to trim. x
// and y pass through as strings, in whatever order the source writes them.
StoredRecord record(const QString& title, const QString& source, const QString& x, const QString& y) {
    StoredRecord r;
    r.createTime = "2024-01-02 03:04:05";
    r.title = title;
    r.mobile = "13812345678";
    r.phone = "0571-88886666";
    r.address = title + "路1号";
    r.url = "http://example.com/" + title;
    r.city = "杭州市";
    r.keyword = "餐饮 ";
    r.dataSource = source;
    r.x = x;
    r.y = y;
    return r;
}

// Where a mapped record must land in WGS-84, and what it started from.
struct Mapped {
    QString title;
    // Counted from 1 in insertion order, with skipped records included: 腾讯店 is inserted third,
    // after 搜狗店, so its number is 3.
    qint64 number; // its row among all stored records
    // Published reference position; the exported point must lie within one metre of it.
    GeoPoint wgs84;
    QString system;
    // Longitude then latitude, even for the latitude-first source, whose stored x and y are
    // therefore swapped here.
    GeoPoint original;
};

class MapExportFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<RecordStore> store;
    QList<Mapped> mapped;

    // Creates the schema in a fresh temporary directory before the store opens it. It then inserts
    // eight records: four that must export and four that must be skipped.
    void SetUp() override {
        const QString path = dir.filePath("qmr.db");
        DBconn(path).initDB();
        store = std::make_unique<RecordStore>(path);
        // Reference points (published WGS-84 with the service systems'
        // values), so the expected WGS-84 is independent of our formulas.
        store->insert(record("高德店", "高德", "116.4074002", "39.9042136"));
        // No coordinates at all, so it is expected among the skipped.
        store->insert(record("搜狗店", "搜狗", "", ""));
        // Stored latitude first, as this source writes it. The expected values below are longitude
        // first, so the exporter must swap the pair.
        store->insert(record("腾讯店", "腾讯", "31.2304194", "121.4737061"));
        store->insert(record("百度店", "百度", "113.2708188", "23.135343"));
        // Metre values rather than degrees. It is absent from mapped, so it must be skipped.
        store->insert(record("百度墨卡托", "百度", "12958000.5", "3503000.2"));
        // A zero first value from the latitude-first source, which is also expected to be skipped.
        store->insert(record("腾讯无纬度", "腾讯", "0", "116.31"));
        // Its expected WGS-84 equals the stored value, so the export must leave this system's
        // points unshifted.
        store->insert(record("天地图店", "天地图", "87.6140048", "43.824388"));
        // A source the exporter does not know, which brings the skipped total to four.
        store->insert(record("未知来源", "某图", "120.1", "30.2"));
        // Listed in insertion order, which is also the order the features and placemarks must come
        // out in.
        mapped = {
            {"高德店", 1, {116.4011517, 39.9028057}, "GCJ-02", {116.4074002, 39.9042136}},
            {"腾讯店", 3, {121.4691633, 31.2323443}, "GCJ-02", {121.4737061, 31.2304194}},
            {"百度店", 4, {113.2590543, 23.131788}, "BD-09", {113.2708188, 23.135343}},
            {"天地图店", 7, {87.6140048, 43.824388}, "CGCS2000", {87.6140048, 43.824388}},
        };
    }

    // Uses EXPECT rather than ASSERT so the helper can still return a value. A file that fails to
    // open yields empty bytes, which then fail the later parse checks.
    QByteArray read(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    }
};

// A feature's point, checked to be an RFC 7946 Point of two numbers.
GeoPoint pointOf(const QJsonObject& feature) {
    EXPECT_EQ(feature["type"].toString(), "Feature");
    const QJsonObject geometry = feature["geometry"].toObject();
    EXPECT_EQ(geometry["type"].toString(), "Point");
    const QJsonArray c = geometry["coordinates"].toArray();
    EXPECT_EQ(c.size(), 2);
    EXPECT_TRUE(c[0].isDouble() && c[1].isDouble());
    return {c[0].toDouble(), c[1].toDouble()};
}

// A box around China's extent. It catches swapped axes: the point 31.23,121.47 read as
// longitude,latitude fails because 121.47 exceeds 53.6.
bool insideChina(GeoPoint p) {
    return p.lng >= 73.4 && p.lng <= 135.1 && p.lat >= 3.8 && p.lat <= 53.6;
}

TEST_F(MapExportFixture, GeoJsonHoldsEveryMappedRecordInWgs84LongitudeFirst) {
    const QString file = dir.filePath("out.geojson");
    const ExportResult result = exportRecords(ExportFormat::GeoJson, *store, file);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // Four written and four skipped: the Mapped records, then the four without a usable point.
    EXPECT_EQ(result.count, 4);
    EXPECT_EQ(result.skipped, 4);

    const QByteArray bytes = read(file);
    // The file must not begin with the UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["type"].toString(), "FeatureCollection");
    const QJsonArray features = root["features"].toArray();
    ASSERT_EQ(features.size(), mapped.size());

    for (qsizetype i = 0; i < features.size(); ++i) {
        // Features are matched by position, so the export must keep the stored order.
        const Mapped& want = mapped[i];
        SCOPED_TRACE(want.title.toStdString());
        const QJsonObject feature = features[i].toObject();
        const GeoPoint p = pointOf(feature);
        EXPECT_TRUE(insideChina(p)) << p.lng << "," << p.lat;
        EXPECT_LT(distanceMetres(p, want.wgs84), 1.0) << p.lng << "," << p.lat;

        const QJsonObject props = feature["properties"].toObject();
        // Rebuilt from the title alone, because record() fixes every other field. The source is
        // left empty because only the presence of 数据源 is checked.
        const StoredRecord r = record(want.title, "", "", "");
        EXPECT_EQ(props["编号"].toInteger(), want.number);
        EXPECT_EQ(props["标题名称"].toString(), want.title);
        EXPECT_EQ(props["手机"].toString(), r.mobile);
        EXPECT_EQ(props["座机"].toString(), r.phone);
        EXPECT_EQ(props["地址"].toString(), r.address);
        EXPECT_EQ(props["城市"].toString(), r.city);
        // Compared trimmed because the stored keyword ends in a space.
        EXPECT_EQ(props["关键字"].toString(), r.keyword.trimmed());
        EXPECT_EQ(props["来源网址"].toString(), r.url);
        EXPECT_FALSE(props["数据源"].toString().isEmpty());
        EXPECT_EQ(props["原始坐标系"].toString(), want.system);
        EXPECT_DOUBLE_EQ(props["原始经度"].toDouble(), want.original.lng);
        EXPECT_DOUBLE_EQ(props["原始纬度"].toDouble(), want.original.lat);
    }
    // The grid's own text stays as the service gave it: latitude first.
    EXPECT_EQ(features[1].toObject()["properties"].toObject()["坐标"].toString(), "31.2304194,121.4737061");
}

// Adds a ninth record whose title needs XML escaping and ends in U+0001, which XML 1.0 cannot
// carry. The expected name leaves that character out, so the exporter must drop it rather than
// fail. The expected WGS-84 here comes from gcj02ToWgs84, not from a reference point.
TEST_F(MapExportFixture, KmlParsesBackWithAPlacemarkPerMappedRecord) {
    // Texts that XML must escape, and a control character it cannot hold.
    store->insert(record(QString("A&B <店> \"x\"") + QChar(0x01), "高德", "120.1551", "30.2741"));
    // Number 9 because the eight records of SetUp come before it.
    mapped.append({"A&B <店> \"x\"", 9, gcj02ToWgs84({120.1551, 30.2741}), "GCJ-02", {120.1551, 30.2741}});

    const QString file = dir.filePath("采集结果.kml");
    const ExportResult result = exportRecords(ExportFormat::Kml, *store, file);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // Five placemarks: the four from SetUp plus the added record; the skipped count is unchanged.
    EXPECT_EQ(result.count, 5);
    EXPECT_EQ(result.skipped, 4);

    struct Placemark {
        QString name, address, phone, coordinates;
        QMap<QString, QString> data;
    };
    QList<Placemark> placemarks;
    QString documentName;
    QXmlStreamReader xml(read(file));
    QString dataName;
    // Visits start elements only. A name seen before any Placemark belongs to the document. A Data
    // element records its name attribute so that the following value is stored under that name.
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement())
            continue;
        // Every element must be in the KML 2.2 namespace.
        EXPECT_EQ(xml.namespaceUri().toString(), "http://www.opengis.net/kml/2.2");
        const QString tag = xml.name().toString();
        if (tag == "Placemark")
            placemarks.append(Placemark{});
        else if (tag == "name" && placemarks.isEmpty())
            documentName = xml.readElementText();
        else if (tag == "name")
            placemarks.last().name = xml.readElementText();
        else if (tag == "address")
            placemarks.last().address = xml.readElementText();
        else if (tag == "phoneNumber")
            placemarks.last().phone = xml.readElementText();
        else if (tag == "coordinates")
            placemarks.last().coordinates = xml.readElementText();
        else if (tag == "Data")
            dataName = xml.attributes().value("name").toString();
        else if (tag == "value")
            placemarks.last().data[dataName] = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The document is named after the file, without its extension.
    EXPECT_EQ(documentName, "采集结果");
    ASSERT_EQ(placemarks.size(), mapped.size());
    for (qsizetype i = 0; i < placemarks.size(); ++i) {
        const Mapped& want = mapped[i];
        const Placemark& got = placemarks[i];
        SCOPED_TRACE(want.title.toStdString());
        EXPECT_EQ(got.name, want.title);
        EXPECT_EQ(got.address, want.title + "路1号");
        // Mobile and landline numbers joined by a single space.
        EXPECT_EQ(got.phone, "13812345678 0571-88886666");
        // After trimming, the text must be exactly longitude,latitude, with no altitude.
        const QStringList lngLat = got.coordinates.trimmed().split(',');
        ASSERT_EQ(lngLat.size(), 2);
        const GeoPoint p{lngLat[0].toDouble(), lngLat[1].toDouble()};
        EXPECT_TRUE(insideChina(p));
        EXPECT_LT(distanceMetres(p, want.wgs84), 1.0);
        EXPECT_EQ(got.data.value("编号"), QString::number(want.number));
        EXPECT_EQ(got.data.value("原始坐标系"), want.system);
        // Each placemark must carry exactly thirteen extended data entries.
        EXPECT_EQ(got.data.size(), 13);
    }
}

// Clears the store and adds two records without coordinates. For each extension,
// exportFormatForFile picks the format, and the export must succeed with no features, count both
// records as skipped, and still create the file. The GeoJSON must then be an empty
// FeatureCollection and the KML well-formed XML.
TEST_F(MapExportFixture, RecordsWithoutPointsGiveAnEmptyCollectionNotAFailure) {
    store->clear();
    store->insert(record("搜狗店", "搜狗", "", ""));
    store->insert(record("图吧店", "图吧", "", ""));
    for (const char* name : {"none.geojson", "none.kml"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(name);
        ExportFormat format;
        ASSERT_TRUE(exportFormatForFile(file, &format));
        const ExportResult result = exportRecords(format, *store, file);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(result.skipped, 2);
        ASSERT_TRUE(QFile::exists(file));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(read(dir.filePath("none.geojson")));
    EXPECT_EQ(doc.object()["type"].toString(), "FeatureCollection");
    EXPECT_TRUE(doc.object()["features"].toArray().isEmpty());
    QXmlStreamReader xml(read(dir.filePath("none.kml")));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError());
}

} // namespace
