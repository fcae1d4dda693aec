// Reads the collector's CSV output back: UTF-8 with a byte-order mark,
// RFC 4180 quoting, CRLF or LF line ends.
#pragma once

#include <QFile>
#include <QList>
#include <QStringList>

namespace vantorel::test {

// Parses the whole file in one pass, one character at a time. A file that cannot be opened gives
// an empty list and leaves hadBom unset.
inline QList<QStringList> readCsv(const QString& path, bool* hadBom = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (hadBom)
        *hadBom = bom;
    if (bom)
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote becomes one quote and a single one ends the quoting.
            // Commas and line ends inside quotes stay in the field.
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // A last line without a line end still becomes a row. A file that ends with a line end adds no
    // empty row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace vantorel::test
