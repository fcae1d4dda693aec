// The interface of one export file format, and the ten visible grid columns
// that every format writes: "编号" (numbered 1, 2, 3 ... in acceptance order
// over all stored records), "标题名称", "手机", "座机", "地址", "城市",
// "关键字", "数据源", "坐标", "来源网址".
//
// A writer is used once: open, write every record in order, then commit.
// Nothing is left at the target path unless commit succeeds. A writer of a
// map format is handed only records that have a point (recordPoint).
#pragma once

#include "results/StoredRecord.h"

#include <QString>
#include <QStringList>

namespace vantorel {

class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    // Prepares the target file. False with *error set when it cannot.
    virtual bool open(const QString& file, QString* error) = 0;
    // Adds one record; number counts from 1.
    virtual void write(qint64 number, const StoredRecord& record) = 0;
    // Finishes the file. False with *error set when it cannot be written.
    virtual bool commit(QString* error) = 0;

    // Whether the writer takes only records with a point.
    virtual bool mapsPoints() const { return false; }
    // Adds the WGS-84 longitude and latitude columns (CSV and Excel); set
    // before open.
    void setWgs84Columns(bool on) { wgs84Columns_ = on; }

    // Header texts of the ten visible columns.
    static QStringList headers();
    // The ten visible cells of a record, as the grid shows them.
    static QStringList cells(qint64 number, const StoredRecord& record);
    // Header texts of the two WGS-84 columns.
    static QStringList wgs84Headers();

protected:
    // The columns this writer writes: the ten, and the WGS-84 pair when on.
    QStringList columnHeaders() const;
    QStringList rowCells(qint64 number, const StoredRecord& record) const;

private:
    bool wgs84Columns_ = false;
};

} // namespace vantorel
