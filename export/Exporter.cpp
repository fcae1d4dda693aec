// Picks the writer for a format and streams the stored records into it.
#include "export/Exporter.h"

#include "export/CsvWriter.h"
#include "export/VcardWriter.h"
#include "export/XlsxWriter.h"
#include "results/RecordStore.h"
#include "support/Sqlite.h"

#include <QFileInfo>
#include <memory>

namespace vantorel {

namespace {
ExportResult failed(const QString& reason) {
    ExportResult result;
    result.status = ExportResult::Status::Failed;
    result.message = QStringLiteral("导出失败：") + reason;
    return result;
}

std::unique_ptr<RecordWriter> writerFor(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return std::make_unique<CsvWriter>();
    case ExportFormat::Xlsx:
        return std::make_unique<XlsxWriter>();
    case ExportFormat::Vcf:
        return std::make_unique<VcardWriter>();
    }
    return nullptr;
}
} // namespace

ExportResult exportRecords(ExportFormat format, const RecordStore& store, const QString& file) {
    return exportRecords(format, store.path(), file);
}

ExportResult exportRecords(ExportFormat format, const QString& storePath, const QString& file) {
    try {
        if (RecordStore::count(storePath) == 0) {
            ExportResult result;
            result.status = ExportResult::Status::NothingToExport;
            result.message = nothingToExportText();
            return result;
        }
        std::unique_ptr<RecordWriter> writer = writerFor(format);
        QString error;
        if (!writer->open(file, &error))
            return failed(error);
        qint64 number = 0;
        RecordStore::forEachRecord(storePath, [&](const StoredRecord& r) { writer->write(++number, r); });
        if (!writer->commit(&error))
            return failed(error);
        ExportResult result;
        result.status = ExportResult::Status::Written;
        result.count = number;
        return result;
    } catch (const SqliteError& e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

bool exportFormatForFile(const QString& file, ExportFormat* format) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        *format = ExportFormat::Csv;
    else if (suffix == QLatin1String("xlsx"))
        *format = ExportFormat::Xlsx;
    else if (suffix == QLatin1String("vcf"))
        *format = ExportFormat::Vcf;
    else
        return false;
    return true;
}

} // namespace vantorel
