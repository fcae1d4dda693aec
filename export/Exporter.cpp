// Picks the writer for a format and streams the stored records into it.
#include "export/Exporter.h"

#include "export/CsvWriter.h"
#include "export/GeoJsonWriter.h"
#include "export/KmlWriter.h"
#include "export/RecordPoint.h"
#include "export/VcardWriter.h"
#include "export/XlsxWriter.h"
#include "results/RecordStore.h"
#include "support/Sqlite.h"

#include <QFileInfo>
#include <memory>

namespace vantorel {

namespace {
// Every failure message gets the same prefix, whether it comes from a writer, a commit or a
// database error.
ExportResult failed(const QString& reason) {
    ExportResult result;
    result.status = ExportResult::Status::Failed;
    result.message = QStringLiteral("导出失败：") + reason;
    return result;
}

// Each export gets a fresh writer, so a writer's state, such as GeoJsonWriter's first-feature
// flag, never carries over from one export to the next.
std::unique_ptr<RecordWriter> writerFor(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return std::make_unique<CsvWriter>();
    case ExportFormat::Xlsx:
        return std::make_unique<XlsxWriter>();
    case ExportFormat::Vcf:
        return std::make_unique<VcardWriter>();
    case ExportFormat::GeoJson:
        return std::make_unique<GeoJsonWriter>();
    case ExportFormat::Kml:
        return std::make_unique<KmlWriter>();
    }
    return nullptr;
}
} // namespace

ExportResult exportRecords(ExportFormat format, const RecordStore& store, const QString& file,
                           const ExportOptions& options) {
    return exportRecords(format, store.path(), file, options);
}

ExportResult exportRecords(ExportFormat format, const QString& storePath, const QString& file,
                           const ExportOptions& options) {
    try {
        // Counting first lets an empty store return NothingToExport before any writer opens the
        // target, so no file is created or replaced.
        if (RecordStore::count(storePath) == 0 && !options.writeWhenEmpty) {
            ExportResult result;
            result.status = ExportResult::Status::NothingToExport;
            result.message = nothingToExportText();
            return result;
        }
        // Wrapping the store path as a RecordSource lets local and team exports share one writing
        // loop; read errors inside it are caught by that overload's own handler.
        return exportRecords(
            format, [&](const std::function<void(const StoredRecord&)>& visit) {
                RecordStore::forEachRecord(storePath, visit);
            },
            file, options);
    } catch (const SqliteError& e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

ExportResult exportRecords(ExportFormat format, const RecordSource& source, const QString& file,
                           const ExportOptions& options) {
    try {
        std::unique_ptr<RecordWriter> writer = writerFor(format);
        // Only CSV and Excel take the coordinate columns; every other writer gets false whatever
        // the option says.
        writer->setWgs84Columns(options.wgs84Columns &&
                                (format == ExportFormat::Csv || format == ExportFormat::Xlsx));
        QString error;
        if (!writer->open(file, &error))
            return failed(error);
        // Numbers count every stored record, so a map feature carries the
        // same number as the record's CSV row.
        qint64 number = 0;
        qint64 skipped = 0;
        // number advances before the point check, so a skipped record still uses up its number.
        // Example: three records where the second has no point give features numbered 1 and 3,
        // count 2 and skipped 1.
        source([&](const StoredRecord& r) {
            ++number;
            RecordPoint point;
            if (writer->mapsPoints() && !recordPoint(r, &point)) {
                ++skipped;
                return;
            }
            writer->write(number, r);
        });
        // The file appears only on a successful commit; before that, any existing file at the path
        // stays as it was.
        if (!writer->commit(&error))
            return failed(error);
        ExportResult result;
        result.status = ExportResult::Status::Written;
        result.count = number - skipped;
        result.skipped = skipped;
        return result;
    } catch (const std::runtime_error& e) {
        // SqliteError from the local store, PgError from the team database.
        return failed(QString::fromUtf8(e.what()));
    }
}

bool exportFormatForFile(const QString& file, ExportFormat* format) {
    // suffix() takes only the text after the last dot, so a name like a.backup.csv still selects
    // CSV.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        *format = ExportFormat::Csv;
    else if (suffix == QLatin1String("xlsx"))
        *format = ExportFormat::Xlsx;
    else if (suffix == QLatin1String("vcf"))
        *format = ExportFormat::Vcf;
    else if (suffix == QLatin1String("geojson"))
        *format = ExportFormat::GeoJson;
    else if (suffix == QLatin1String("kml"))
        *format = ExportFormat::Kml;
    else
        return false;
    return true;
}

} // namespace vantorel
