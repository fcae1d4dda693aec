// Export of every record accepted since the last clear, read from the store
// (the grid holds only the last few thousand). One call writes one file.
//
// Main thread or any thread: the store file is read through a connection of
// its own.
#pragma once

#include "export/ExportResult.h"

#include "results/StoredRecord.h"

#include <QString>
#include <functional>

namespace vantorel {

class RecordStore;

// Records from another home than the local store (the team database): calls
// its visitor once for every record, in order. It may throw an exception
// derived from std::runtime_error, which fails the export with its message.
using RecordSource = std::function<void(const std::function<void(const StoredRecord&)>& visit)>;

// Writes every stored record to file in the given format.
//  - Written: count records are in the file. The map formats (GeoJSON, KML)
//    leave out the records without a usable point and give their number in
//    skipped; a store with none of them gives a file without features.
//  - NothingToExport: the store is empty; message is nothingToExportText()
//    ("没有可导出的数据") and no file is created or changed, unless
//    options.writeWhenEmpty asks for the file anyway (header only, or an
//    empty vCard file): it is then Written with count 0.
//  - Failed: message is "导出失败：" followed by the reason; an existing file
//    at the path is left as it was.
ExportResult exportRecords(ExportFormat format, const RecordStore& store, const QString& file,
                           const ExportOptions& options = {});
// The same for a store file given by its path (which must hold ditudata).
ExportResult exportRecords(ExportFormat format, const QString& storePath, const QString& file,
                           const ExportOptions& options = {});

// The same for records read from a source as they are written (bounded
// memory however many there are). An empty source gives Written with count
// 0 (the file is always written).
ExportResult exportRecords(ExportFormat format, const RecordSource& source, const QString& file,
                           const ExportOptions& options = {});

// The format a file name asks for by its suffix (.csv, .xlsx, .vcf,
// .geojson, .kml; case ignored); false when the suffix is none of them.
bool exportFormatForFile(const QString& file, ExportFormat* format);

} // namespace vantorel
