// KML 2.2 export: one Document named after the file, one Placemark a record
// with a point. A placemark carries the title as <name>, the address as
// <address>, the mobile and landline numbers as <phoneNumber>, every grid
// field and the source's own position ("原始坐标系", "原始经度", "原始纬度")
// as <ExtendedData>, and a <Point> at the WGS-84 position, "longitude,
// latitude" with six decimals. UTF-8; characters that XML 1.0 cannot hold
// (control characters other than tab and line breaks) are dropped.
//
// Takes only records with a point; the exporter counts the others.
#pragma once

#include "export/RecordWriter.h"

#include <QSaveFile>
#include <QXmlStreamWriter>
#include <memory>

namespace vantorel {

class KmlWriter : public RecordWriter {
public:
    bool open(const QString& file, QString* error) override;
    void write(qint64 number, const StoredRecord& record) override;
    bool commit(QString* error) override;
    bool mapsPoints() const override { return true; }

    // The text without the characters XML 1.0 forbids.
    static QString xmlText(const QString& text);

private:
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QXmlStreamWriter> xml_;
};

} // namespace vantorel
