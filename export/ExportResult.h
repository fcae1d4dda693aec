// The formats the results can be exported to, the choices an export takes,
// and the outcome of an export.
#pragma once

#include <QString>

namespace vantorel {

enum class ExportFormat {
    Csv,
    Xlsx,
    Vcf,
    GeoJson, // map format: only records with usable coordinates, in WGS-84
    Kml,     // map format, likewise
};

// True for the formats that hold points on a map.
inline bool isMapFormat(ExportFormat format) {
    return format == ExportFormat::GeoJson || format == ExportFormat::Kml;
}

struct ExportOptions {
    // CSV and Excel get two more columns, the longitude and latitude in
    // WGS-84 (empty for a record without usable coordinates). Off: the files
    // are exactly as without the option. The other formats ignore it.
    bool wgs84Columns = false;
    // An empty store still gives a file (header only, an empty vCard file):
    // scripts that read the output find it. The window keeps its message.
    bool writeWhenEmpty = false;
};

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
    // Map formats: records left out because they carry no usable coordinates
    // (none, a source of unknown system, or texts that are not degrees).
    qint64 skipped = 0;
    QString message; // nothingToExportText(), or the reason of the failure

    bool ok() const { return status == Status::Written; }
};

} // namespace vantorel
