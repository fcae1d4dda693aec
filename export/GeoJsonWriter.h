// GeoJSON export (RFC 7946): one FeatureCollection, UTF-8 without a
// byte-order mark, one Feature a line. Each feature is a Point at the
// record's WGS-84 position, [longitude, latitude] with six decimals, whatever
// the order and system of its source (Tencent's latitude-first texts
// included). Its properties are the ten grid fields under their header texts
// ("编号" as a number, the rest as texts) and the source's own position:
// "原始坐标系" ("GCJ-02", "BD-09", "CGCS2000"), "原始经度" and "原始纬度".
//
// Takes only records with a point; the exporter counts the others.
#pragma once

#include "export/RecordWriter.h"

#include <QJsonObject>
#include <QSaveFile>
#include <memory>

namespace vantorel {

struct RecordPoint;

class GeoJsonWriter : public RecordWriter {
public:
    bool open(const QString& file, QString* error) override;
    void write(qint64 number, const StoredRecord& record) override;
    bool commit(QString* error) override;
    bool mapsPoints() const override { return true; }

    // The Feature of one record at its point.
    static QJsonObject feature(qint64 number, const StoredRecord& record, const RecordPoint& point);

private:
    std::unique_ptr<QSaveFile> file_;
    bool first_ = true;
};

} // namespace vantorel
