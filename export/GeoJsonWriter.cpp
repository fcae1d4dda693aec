// Streams the features as they come, so that a large store never sits in
// memory as one JSON document.
#include "export/GeoJsonWriter.h"

#include "export/RecordPoint.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantorel {

QJsonObject GeoJsonWriter::feature(qint64 number, const StoredRecord& record, const RecordPoint& point) {
    // headers() and cells() list the grid columns in matching order. The first column is the
    // number, stored as a JSON number rather than as its text, so the loop starts at 1.
    const QStringList names = headers();
    const QStringList values = cells(number, record);
    QJsonObject properties;
    properties.insert(names[0], number);
    for (qsizetype i = 1; i < names.size(); ++i)
        properties.insert(names[i], values[i]);
    // The source position goes in as the unrounded doubles, next to the rounded WGS-84 geometry.
    properties.insert(kOriginalSystemField, coordinateSystemName(point.system));
    properties.insert(kOriginalLngField, point.original.lng);
    properties.insert(kOriginalLatField, point.original.lat);
    const QJsonObject geometry{
        {QStringLiteral("type"), QStringLiteral("Point")},
        {QStringLiteral("coordinates"),
         QJsonArray{degreesRounded(point.wgs84.lng), degreesRounded(point.wgs84.lat)}},
    };
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("Feature")},
        {QStringLiteral("geometry"), geometry},
        {QStringLiteral("properties"), properties},
    };
}

bool GeoJsonWriter::open(const QString& file, QString* error) {
    file_ = std::make_unique<QSaveFile>(file);
    if (!file_->open(QIODevice::WriteOnly)) {
        *error = file_->errorString();
        return false;
    }
    file_->write("{\"type\":\"FeatureCollection\",\"features\":[");
    return true;
}

void GeoJsonWriter::write(qint64 number, const StoredRecord& record) {
    RecordPoint point;
    // The exporter already leaves out records without a point. This check stops a direct call from
    // writing a feature without one.
    if (!recordPoint(record, &point))
        return;
    // first_ keeps the separating comma off the first feature so the array stays valid JSON; with
    // no features, the file holds an empty array.
    file_->write(first_ ? "\n" : ",\n");
    first_ = false;
    file_->write(QJsonDocument(feature(number, record, point)).toJson(QJsonDocument::Compact));
}

bool GeoJsonWriter::commit(QString* error) {
    // Closes the array and the object that open started.
    file_->write("\n]}\n");
    if (!file_->commit()) {
        *error = file_->errorString();
        return false;
    }
    return true;
}

} // namespace vantorel
