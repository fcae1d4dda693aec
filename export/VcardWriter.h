// vCard 3.0 export: one card per record, UTF-8, CRLF line ends, lines folded
// at 75 octets without splitting a UTF-8 sequence.
//
// A card carries: FN, N (empty, required by vCard 3.0) and ORG from the
// title; each mobile number as TEL;TYPE=CELL; each landline number as
// TEL;TYPE=WORK; ADR and LABEL with the address; URL; GEO (latitude;
// longitude, in WGS-84, read through recordPoint so that each service's
// axis order and system are honoured) when the record has a point; NOTE
// with the city, the keyword and the data source. Text values escape backslash, comma,
// semicolon and line breaks as RFC 2426 / RFC 6350 ask.
#pragma once

#include "export/RecordWriter.h"

#include <QSaveFile>
#include <memory>

namespace vantorel {

class VcardWriter : public RecordWriter {
public:
    bool open(const QString& file, QString* error) override;
    void write(qint64 number, const StoredRecord& record) override;
    bool commit(QString* error) override;

    // A text value with "\" "," ";" and line breaks escaped.
    static QString escapeText(const QString& text);
    // One content line (without line end) folded into CRLF-separated
    // physical lines of at most 75 octets, continuation lines starting with
    // one blank; always ends with CRLF.
    static QByteArray foldLine(const QByteArray& utf8Line);
    // The landline text cut into numbers: blank-separated parts, where a part
    // without digits or one opening with "(" (an extension) stays with the
    // number before it.
    static QStringList landlineNumbers(const QString& landline);
    // The whole card of one record.
    static QByteArray card(const StoredRecord& record);

private:
    std::unique_ptr<QSaveFile> file_;
};

} // namespace vantorel
