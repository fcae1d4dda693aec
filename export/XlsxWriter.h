// Excel export through libxlsxwriter: one sheet with a bold header row, the
// grid's column widths, and every cell written as a string, so that phone
// numbers keep their leading zeros and long digit runs are not turned into
// numbers. Memory stays constant however many rows are written (see
// XlsxWriter.cpp); rows must come in rising order.
#pragma once

#include "export/RecordWriter.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace vantorel {

class XlsxWriter : public RecordWriter {
public:
    ~XlsxWriter() override;
    bool open(const QString& file, QString* error) override;
    void write(qint64 number, const StoredRecord& record) override;
    bool commit(QString* error) override;

    // Rows a sheet can hold, the header included.
    static constexpr qint64 kMaxRows = 1048576;

private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    QString target_;
    QString partial_; // the workbook is built here, then renamed to target_
    QString error_;   // first failure while writing cells
    qint64 lastRow_ = 0; // the header's row; records follow in rising order
};

} // namespace vantorel
