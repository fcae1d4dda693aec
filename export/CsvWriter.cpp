// Streams records into a CSV file through QSaveFile, so a failed export
// leaves no half-written file behind.
#include "export/CsvWriter.h"

namespace vantorel {

QString CsvWriter::field(const QString& text) {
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
