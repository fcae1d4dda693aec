// CSV export: UTF-8 with a byte-order mark (so that spreadsheet programs on
// Chinese systems read it as UTF-8), the ten visible columns with their header
// texts, CRLF line ends, fields quoted per RFC 4180 when they hold a comma, a
// double quote or a line break (quotes doubled inside).
//
// Titles and addresses come from third parties: a cell that a spreadsheet
// program would open as a formula (it begins with = + - @, a tab or a
// carriage return) gets a leading apostrophe, which such programs read as
// "text" and do not show. Numbers as phones and coordinates are written
// ("+86 138 0013 8000", "-1.5") stay as they are.
#pragma once

#include "export/RecordWriter.h"

#include <QSaveFile>
#include <memory>

namespace vantorel {

class CsvWriter : public RecordWriter {
public:
    bool open(const QString& file, QString* error) override;
    void write(qint64 number, const StoredRecord& record) override;
    bool commit(QString* error) override;

    // The text with a leading apostrophe when it would open as a formula.
    static QString neutralised(const QString& text);
    // One field, neutralised and quoted when needed.
    static QString field(const QString& text);
    // One line of fields with its CRLF.
    static QByteArray line(const QStringList& fields);

private:
    std::unique_ptr<QSaveFile> file_;
};

} // namespace vantorel
