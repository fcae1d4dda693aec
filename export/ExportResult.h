// The formats the results can be exported to and the outcome of an export.
#pragma once

#include <QString>

namespace vantorel {

enum class ExportFormat { Csv, Xlsx, Vcf };

// What the window shows instead of writing an empty file.
inline QString nothingToExportText() {
    return QStringLiteral("没有可导出的数据");
}

struct ExportResult {
    enum class Status {
        Written,         // the file holds `count` records
        NothingToExport, // the store holds no record; no file was written
        Failed           // `message` says why; no file was left behind
    };
    Status status = Status::Failed;
    qint64 count = 0;
    QString message; // nothingToExportText(), or the reason of the failure

    bool ok() const { return status == Status::Written; }
};

} // namespace vantorel
