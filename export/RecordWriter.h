// The interface of one export file format, and the ten visible grid columns
// that every format writes: "编号" (numbered 1, 2, 3 ... in acceptance order
// over all stored records), "标题名称", "手机", "座机", "地址", "城市",
// "关键字", "数据源", "坐标", "来源网址".
//
// A writer is used once: open, write every record in order, then commit.
// Nothing is left at the target path unless commit succeeds.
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

    // Header texts of the ten visible columns.
    static QStringList headers();
    // The ten visible cells of a record, as the grid shows them.
    static QStringList cells(qint64 number, const StoredRecord& record);
};

} // namespace vantorel
