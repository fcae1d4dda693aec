// The main window's exports: every stored record to a file the user
// chooses (its name completed and checked before anything is replaced),
// and the export mark that tells 清空 which records were never exported.
#include "app/MainWindow.h"

#include "app/UserMessages.h"
#include "dialogs/ExportFileName.h"
#include "dialogs/SaveFileDialog.h"
#include "dialogs/TForm5.h"
#include "export/ExportMark.h"
#include "export/Exporter.h"
#include "results/RecordStore.h"
#include "support/Messages.h"

#include <QDir>
#include <cstdio>
#include <exception>

namespace vantorel {

namespace {

QString exportFilter(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral("CSV 文件 (*.csv)");
    case ExportFormat::Xlsx:
        return QStringLiteral("Excel 文件 (*.xlsx)");
    case ExportFormat::Vcf:
        return QStringLiteral("vCard 文件 (*.vcf)");
    case ExportFormat::GeoJson:
        return QStringLiteral("GeoJSON 文件 (*.geojson)");
    case ExportFormat::Kml:
        return QStringLiteral("KML 文件 (*.kml)");
    }
    return {};
}

QString exportSuffix(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral(".csv");
    case ExportFormat::Xlsx:
        return QStringLiteral(".xlsx");
    case ExportFormat::Vcf:
        return QStringLiteral(".vcf");
    case ExportFormat::GeoJson:
        return QStringLiteral(".geojson");
    case ExportFormat::Kml:
        return QStringLiteral(".kml");
    }
    return {};
}

} // namespace

void TForm1::exportClick(ExportFormat format) {
    qint64 stored = 0;
    try {
        stored = RecordStore::count(storePath_);
    } catch (const std::exception& e) {
        showWarning(QStringLiteral("导出失败：") + userErrorText(QString::fromUtf8(e.what()), storePath_));
        return;
    }
    if (stored == 0) {
        showMessage(nothingToExportText());
        return;
    }
    const QString file = chooseExportFile(format);
    if (file.isEmpty())
        return;
    ExportOptions options;
    options.wgs84Columns = settings_ && settings_->wgs84Columns();
    // Records accepted while the file is written count as not exported.
    qint64 covered = 0;
    try {
        covered = lastRecordId(storePath_);
    } catch (const std::exception&) {
    }
    const ExportResult result = exportRecords(format, storePath_, file, options);
    if (result.ok()) {
        try {
            markExported(storePath_, covered);
        } catch (const std::exception& e) {
            // The file is written; only 清空's question will count too many.
            std::fprintf(stderr, "could not mark the export in %s: %s\n", qPrintable(storePath_), e.what());
        }
        QString text =
            QStringLiteral("导出完成，共%1条：%2").arg(result.count).arg(QDir::toNativeSeparators(file));
        if (result.skipped > 0)
            text += QStringLiteral("\n另有%1条没有坐标，未导出").arg(result.skipped);
        showMessage(text);
    } else if (result.status == ExportResult::Status::Failed) {
        showWarning(plainMessageText(result.message, file));
    } else {
        showMessage(result.message);
    }
}

QString TForm1::askSaveFile(ExportFormat format, const QString& suggestedName) {
    if (askSaveFile_)
        return askSaveFile_(format, suggestedName);
    // The dialog does not ask about replacing: the name it gives may still
    // get its suffix (chooseExportFile asks about the file really written).
    return askSaveFileName(this, QStringLiteral("exportDialog"), QStringLiteral("导出"), exportFilter(format),
                           &exportFolder_, suggestedName, /*confirmOverwrite=*/false);
}

QString TForm1::chooseExportFile(ExportFormat format) {
    const QString suffix = exportSuffix(format);
    const QString suggested = QStringLiteral("采集结果") + suffix;
    return vantorel::chooseExportFile([&] { return askSaveFile(format, suggested); }, suffix);
}

} // namespace vantorel
