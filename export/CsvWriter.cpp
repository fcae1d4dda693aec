// Streams records into a CSV file through QSaveFile, so a failed export
// leaves no half-written file behind.
#include "export/CsvWriter.h"

namespace vantorel {

namespace {

// A number as a phone or coordinate is written: a sign, then digits with
// blanks, dots, commas and dashes between them ("+86 138 0013 8000", "-1.5").
// With no letter in it, a spreadsheet can make no call or reference of it.
bool plainNumber(const QString& text) {
    bool digit = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char(',') && c != QLatin1Char('-'))
            return false;
    }
    return digit;
}

} // namespace

QString CsvWriter::neutralised(const QString& text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool formulaStart = first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
                              first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
    if (!formulaStart)
        return text;
    if ((first == QLatin1Char('+') || first == QLatin1Char('-')) && plainNumber(text))
        return text;
    return QLatin1Char('\'') + text;
}

QString CsvWriter::field(const QString& raw) {
    const QString text = neutralised(raw);
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray CsvWriter::line(const QStringList& fields) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            text += QLatin1Char(',');
        text += field(fields[i]);
    }
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

bool CsvWriter::open(const QString& file, QString* error) {
    file_ = std::make_unique<QSaveFile>(file);
    if (!file_->open(QIODevice::WriteOnly)) {
        *error = file_->errorString();
        return false;
    }
    file_->write("\xEF\xBB\xBF");
    file_->write(line(columnHeaders()));
    return true;
}

void CsvWriter::write(qint64 number, const StoredRecord& record) {
    file_->write(line(rowCells(number, record)));
}

bool CsvWriter::commit(QString* error) {
    if (!file_->commit()) {
        *error = file_->errorString();
        return false;
    }
    return true;
}

} // namespace vantorel
