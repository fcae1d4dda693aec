// Draws the points of a GeoJSON export over their own outline (no map tiles
// needed) into a PNG, for the README:
//   geojson_preview <out.png>                 a made-up collection, exported first
//   geojson_preview <in.geojson> <out.png>    any FeatureCollection of Points
// The made-up collection is a few places by the West Lake in Hangzhou as
// Gaode, Tencent (latitude first), Baidu and Tianditu would report them, each
// in its own coordinate system, plus one record without coordinates. It goes
// through a real store and the real GeoJSON export, so the picture shows
// what the export writes: after conversion the services' points line up.
#include "export/Exporter.h"
#include "results/RecordStore.h"
#include "support/Coordinates.h"
#include "tasks/DBconn.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace vantorel;

namespace {

// One marker: its position taken from the file's [lng, lat], plus the title and source used for
// the label and colour.
struct Point {
    GeoPoint at;
    QString title;
    QString source;
};

// Exports a made-up collection and returns the GeoJSON file's path.
QString exportSample(const QTemporaryDir& scratch, QString* summary) {
    const QString storePath = scratch.filePath("qmr.db");
    DBconn(storePath).initDB();
    RecordStore store(storePath);
    struct Place {
        const char* title;
        const char* source;
        GeoPoint wgs84; // where it really is
    } places[] = {
        {"楼外楼", "高德", {120.14245, 30.25576}},     {"知味观", "腾讯", {120.16281, 30.25413}},
        {"西湖国宾馆", "百度", {120.13703, 30.24165}}, {"杭州酒家", "天地图", {120.16573, 30.25987}},
        {"新新饭店", "高德", {120.15195, 30.26259}},   {"花港茶室", "百度", {120.13883, 30.23432}},
        {"湖滨小馆", "腾讯", {120.16528, 30.26403}},   {"曲院风荷茶楼", "天地图", {120.13544, 30.25889}},
        {"雷峰塔素食", "高德", {120.14891, 30.23237}}, {"南山路咖啡", "百度", {120.16052, 30.24416}},
    };
    for (const Place& p : places) {
        StoredRecord r;
        r.title = QString::fromUtf8(p.title);
        r.dataSource = QString::fromUtf8(p.source);
        r.city = QStringLiteral("杭州市");
        r.keyword = QStringLiteral("餐饮 ");
        // Each service's coordinate system and axis order, taken from its name.
        const SourceCoordinates source = sourceCoordinates(r.dataSource);
        // The true position is converted into the service's own system, so the export has to
        // convert it back for the markers to line up.
        const GeoPoint given = fromWgs84(source.system, p.wgs84);
        const QString lng = QString::number(given.lng, 'f', 6);
        const QString lat = QString::number(given.lat, 'f', 6);
        // Latitude-first services get latitude in x, as Tencent does.
        r.x = source.latitudeFirst ? lat : lng;
        r.y = source.latitudeFirst ? lng : lat;
        store.insert(r);
    }
    // A record with no coordinates, reported in the caption through result.skipped.
    StoredRecord none;
    none.title = QStringLiteral("搜狗店");
    none.dataSource = QStringLiteral("搜狗");
    store.insert(none);

    const QString file = scratch.filePath("采集结果.geojson");
    const ExportResult result = exportRecords(ExportFormat::GeoJson, store, file);
    // An empty path tells main that the export failed.
    if (!result.ok())
        return QString();
    *summary = QStringLiteral("采集结果.geojson：%1 个点（WGS-84），%2 条没有坐标未导出")
                   .arg(result.count)
                   .arg(result.skipped);
    return file;
}

QList<Point> readPoints(const QString& file) {
    QList<Point> points;
    QFile f(file);
    // An unreadable file gives an empty list, and render then returns false.
    if (!f.open(QIODevice::ReadOnly))
        return points;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue& v : root[QStringLiteral("features")].toArray()) {
        const QJsonObject feature = v.toObject();
        const QJsonObject geometry = feature[QStringLiteral("geometry")].toObject();
        const QJsonArray c = geometry[QStringLiteral("coordinates")].toArray();
        // Features that are not Points, or have fewer than two coordinates, are skipped.
        if (geometry[QStringLiteral("type")].toString() != QLatin1String("Point") || c.size() < 2)
            continue;
        const QJsonObject p = feature[QStringLiteral("properties")].toObject();
        // GeoJSON stores longitude first, which matches GeoPoint's order.
        points.append({{c[0].toDouble(), c[1].toDouble()},
                       p[QStringLiteral("标题名称")].toString(),
                       p[QStringLiteral("数据源")].toString()});
    }
    return points;
}

// Convex hull (monotone chain) of screen points.
QPolygonF hull(QList<QPointF> p) {
    // Sorted by x, then y, as the two monotone passes require.
    std::sort(p.begin(), p.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    // With fewer than three points there is no area; they are returned as they are.
    if (p.size() < 3)
        return QPolygonF(p);
    auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // The lower and upper chains together hold at most 2n points.
    QList<QPointF> h(2 * p.size());
    qsizetype k = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        // A point that does not turn strictly one way is popped, so collinear points are left out
        // of the hull.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // t = k + 1 stops the upper pass from popping into the finished lower chain.
    for (qsizetype i = p.size() - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The last point added is the first sorted point again, so it is dropped: a square gives 5
    // entries, resized to 4.
    h.resize(k - 1);
    return QPolygonF(h);
}

QColor sourceColour(const QString& source) {
    static const QMap<QString, QColor> colours = {
        {QStringLiteral("高德"), QColor(0x1f, 0x77, 0xb4)},
        {QStringLiteral("腾讯"), QColor(0x2c, 0xa0, 0x2c)},
        {QStringLiteral("百度"), QColor(0xd6, 0x27, 0x28)},
        {QStringLiteral("天地图"), QColor(0x94, 0x67, 0xbd)},
    };
    // Unknown sources, including an empty one, are drawn grey.
    return colours.value(source, QColor(0x55, 0x55, 0x55));
}

bool render(const QList<Point>& points, const QString& caption, const QString& out) {
    if (points.isEmpty())
        return false;
    const int width = 900, height = 640, margin = 70, top = 60;
    // The bounding box of all points, in degrees.
    double minLng = points[0].at.lng, maxLng = minLng, minLat = points[0].at.lat, maxLat = minLat;
    for (const Point& p : points) {
        minLng = std::min(minLng, p.at.lng);
        maxLng = std::max(maxLng, p.at.lng);
        minLat = std::min(minLat, p.at.lat);
        maxLat = std::max(maxLat, p.at.lat);
    }
    // Equirectangular, with longitude shortened by cos(latitude) so that a
    // metre is a metre both ways.
    const double kx = std::cos((minLat + maxLat) / 2 * M_PI / 180);
    // The 1e-6 floor keeps the scale finite when all points share a longitude or a latitude.
    const double spanX = std::max((maxLng - minLng) * kx, 1e-6);
    const double spanY = std::max(maxLat - minLat, 1e-6);
    // One scale for both axes, set by the tighter fit, keeps the aspect ratio. The drawing is then
    // centred in the free space.
    const double scale = std::min((width - 2 * margin) / spanX, (height - top - margin) / spanY);
    const double offsetX = (width - spanX * scale) / 2;
    const double offsetY = top + (height - top - margin - spanY * scale) / 2;
    auto screen = [&](GeoPoint g) {
        // Latitude grows northward while screen y grows downward, so y is measured down from
        // maxLat.
        return QPointF(offsetX + (g.lng - minLng) * kx * scale, offsetY + (maxLat - g.lat) * scale);
    };

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xf8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(15);
    painter.setFont(font);

    QList<QPointF> screenPoints;
    for (const Point& p : points)
        screenPoints << screen(p.at);
    const QPolygonF outline = hull(screenPoints);
    painter.setPen(QPen(QColor(0x88, 0x88, 0x88), 1.5, Qt::DashLine));
    painter.setBrush(QColor(0xe8, 0xee, 0xf4));
    painter.drawPolygon(outline);

    for (const Point& p : points) {
        const QPointF s = screen(p.at);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(sourceColour(p.source));
        painter.drawEllipse(s, 7, 7);
        painter.setPen(QColor(0x22, 0x22, 0x22));
        painter.drawText(s + QPointF(11, 5), p.title);
    }

    // Scale bar: the largest round length under a quarter of the width.
    const double metresPerPixel = 111320.0 / scale;
    double bar = 1;
    // The candidates ascend, so the last one that fits is kept. If none fits, the bar stays 1 m.
    for (double candidate : {10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        if (candidate / metresPerPixel < width / 4.0)
            bar = candidate;
    const double barPixels = bar / metresPerPixel;
    const QPointF barStart(margin / 2.0, height - margin / 2.0);
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 2));
    painter.drawLine(barStart, barStart + QPointF(barPixels, 0));
    painter.drawLine(barStart + QPointF(0, -5), barStart + QPointF(0, 5));
    painter.drawLine(barStart + QPointF(barPixels, -5), barStart + QPointF(barPixels, 5));
    painter.drawText(barStart + QPointF(barPixels + 8, 5),
                     bar >= 1000 ? QStringLiteral("%1 km").arg(bar / 1000) : QStringLiteral("%1 m").arg(bar));

    // Legend of the sources present, and the caption.
    QStringList sources;
    // Sources in order of first appearance.
    for (const Point& p : points)
        if (!sources.contains(p.source))
            sources << p.source;
    double x = width - margin / 2.0;
    // Drawn from the right margin leftward, so the loop walks backwards to keep first-seen order
    // reading left to right.
    for (qsizetype i = sources.size() - 1; i >= 0; --i) {
        // An empty source is labelled "?".
        const QString label = sources[i].isEmpty() ? QStringLiteral("?") : sources[i];
        const double w = painter.fontMetrics().horizontalAdvance(label);
        x -= w;
        painter.setPen(QColor(0x22, 0x22, 0x22));
        painter.drawText(QPointF(x, height - margin / 2.0 + 5), label);
        x -= 16;
        painter.setPen(Qt::NoPen);
        painter.setBrush(sourceColour(sources[i]));
        painter.drawEllipse(QPointF(x + 6, height - margin / 2.0), 6, 6);
        x -= 18;
    }
    QFont bold = font;
    bold.setPixelSize(17);
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawText(QPointF(margin / 2.0, 36), caption);
    painter.end();
    // Returns false if the PNG cannot be written; the format comes from the file suffix.
    return image.save(out);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // One argument means the sample export; two mean an existing file. The last argument is always
    // the output.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: geojson_preview [<in.geojson>] <out.png>\n");
        return 2;
    }
    // The scratch directory holds the exported file, so it must live until readPoints has read it.
    QTemporaryDir scratch;
    QString caption;
    QString in;
    if (argc == 3) {
        in = QString::fromLocal8Bit(argv[1]);
        caption = in;
    } else {
        in = exportSample(scratch, &caption);
        if (in.isEmpty()) {
            std::fprintf(stderr, "geojson_preview: the export failed\n");
            return 1;
        }
    }
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);
    if (!render(readPoints(in), caption, out)) {
        std::fprintf(stderr, "geojson_preview: no points, or %s cannot be written\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
