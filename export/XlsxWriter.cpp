// Writes the .xlsx with libxlsxwriter in its constant-memory mode: each row
// goes to a temporary file as soon as the next one starts, so memory stays
// flat however many records are exported (a workbook kept in memory grew by
// about 1.5 KB per record). The mode asks two things of the writer: rows are
// written in ascending order (the header, then the records by number), and
// strings are stored inline in their cells instead of in a shared-string
// table; both are valid workbooks for Excel and LibreOffice. The temporary
// files live beside the output, not in a /tmp that may be held in memory.
// The library zips everything at workbook_close, which is where write errors
// show.
#include "export/XlsxWriter.h"

#include "results/ResultModel.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace vantorel {

namespace {
// Excel refuses cells longer than this many characters.
constexpr qsizetype kMaxCellChars = 32767;
// Width of the WGS-84 columns, which the grid does not have.
constexpr int kDegreesColumnWidth = 90;
} // namespace

XlsxWriter::~XlsxWriter() {
    // An unfinished workbook is freed without writing a file.
    if (workbook_)
        lxw_workbook_free(workbook_);
}

bool XlsxWriter::open(const QString& file, QString* error) {
    target_ = file;
    partial_ = file + QStringLiteral(".part");
    // Beside the output: the folder the user chose has room for the file.
    const QByteArray tmpdir = QFile::encodeName(QFileInfo(file).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    workbook_ = workbook_new_opt(QFile::encodeName(partial_).constData(), &options);
    if (!workbook_) {
        *error = QStringLiteral("cannot create workbook");
        return false;
    }
    sheet_ = workbook_add_worksheet(workbook_, nullptr);
    lxw_format* bold = workbook_add_format(workbook_);
    format_set_bold(bold);
    const QStringList texts = columnHeaders();
    for (int col = 0; col < texts.size(); ++col) {
        const int gridColumn = col + ResultModel::NumberColumn;
        const int width = gridColumn < ResultModel::ColumnCount ? ResultModel::kColumnWidths[gridColumn]
                                                                : kDegreesColumnWidth;
        worksheet_set_column_pixels(sheet_, lxw_col_t(col), lxw_col_t(col), width, nullptr);
        worksheet_write_string(sheet_, 0, lxw_col_t(col), texts[col].toUtf8().constData(), bold);
    }
    return true;
}

void XlsxWriter::write(qint64 number, const StoredRecord& record) {
    // Constant-memory mode drops a cell written above the current row: the
    // numbers must rise.
    if (number <= lastRow_) {
        if (error_.isEmpty())
            error_ = QStringLiteral("row %1 written after row %2").arg(number).arg(lastRow_);
        return;
    }
    lastRow_ = number;
    if (number >= kMaxRows) {
        if (error_.isEmpty())
            error_ = QStringLiteral("more than %1 rows").arg(kMaxRows - 1);
        return;
    }
    const QStringList values = rowCells(number, record);
    for (int col = 0; col < values.size(); ++col) {
        if (values[col].isEmpty())
            continue;
        const QByteArray utf8 = values[col].left(kMaxCellChars).toUtf8();
        const lxw_error rc =
            worksheet_write_string(sheet_, lxw_row_t(number), lxw_col_t(col), utf8.constData(), nullptr);
        if (rc != LXW_NO_ERROR && error_.isEmpty())
            error_ = QString::fromUtf8(lxw_strerror(rc));
    }
}

bool XlsxWriter::commit(QString* error) {
    if (!error_.isEmpty()) {
        *error = error_;
        return false;
    }
    const lxw_error rc = workbook_close(workbook_);
    workbook_ = nullptr;
    if (rc != LXW_NO_ERROR) {
        QFile::remove(partial_);
        *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    // The finished file replaces the target only now, so a failed export
    // leaves neither a broken workbook nor the loss of an earlier one.
    if (QFile::exists(target_) && !QFile::remove(target_)) {
        QFile::remove(partial_);
        *error = QStringLiteral("cannot replace %1").arg(target_);
        return false;
    }
    if (!QFile::rename(partial_, target_)) {
        QFile::remove(partial_);
        *error = QStringLiteral("cannot write %1").arg(target_);
        return false;
    }
    return true;
}

} // namespace vantorel
