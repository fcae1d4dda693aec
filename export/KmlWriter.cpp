/*
 * Writes a KML document through a QXmlStreamWriter over a QSaveFile. open starts the kml and
 * Document elements and names the document after the file; write adds one Placemark for each
 * record with a point; commit closes the document and publishes the file. open must come first,
 * because write and commit use the writer it creates. Every text passes through xmlText before it
 * reaches the XML.
 */
#include "export/KmlWriter.h"

#include "export/RecordPoint.h"

#include <QFileInfo>

namespace vantorel {

namespace {
const QString kKmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");
} // namespace

// Drops every character XML 1.0 cannot hold: control characters other than tab, line feed and
// carriage return, and lone surrogates. A high surrogate followed by a low one is copied as a
// pair, so characters beyond the basic plane survive.
QString KmlWriter::xmlText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
            continue;
        }
        // U+FFFE and U+FFFF fall outside both ranges and are dropped.
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            clean += c;
    }
    return clean;
}

bool KmlWriter::open(const QString& file, QString* error) {
    file_ = std::make_unique<QSaveFile>(file);
    if (!file_->open(QIODevice::WriteOnly)) {
        *error = file_->errorString();
        return false;
    }
    xml_ = std::make_unique<QXmlStreamWriter>(file_.get());
    xml_->setAutoFormatting(true);
    xml_->setAutoFormattingIndent(1);
    xml_->writeStartDocument();
    // With the namespace as the default, the elements below are written without a prefix.
    xml_->writeDefaultNamespace(kKmlNamespace);
    xml_->writeStartElement(kKmlNamespace, QStringLiteral("kml"));
    xml_->writeStartElement(kKmlNamespace, QStringLiteral("Document"));
    xml_->writeTextElement(kKmlNamespace, QStringLiteral("name"),
                           xmlText(QFileInfo(file).completeBaseName()));
    return true;
}

void KmlWriter::write(qint64 number, const StoredRecord& record) {
    RecordPoint point;
    if (!recordPoint(record, &point))
        return;
    QXmlStreamWriter& x = *xml_;
    x.writeStartElement(kKmlNamespace, QStringLiteral("Placemark"));
    // The element order is the one the KML schema prescribes.
    x.writeTextElement(kKmlNamespace, QStringLiteral("name"), xmlText(record.title));
    if (!record.address.isEmpty())
        x.writeTextElement(kKmlNamespace, QStringLiteral("address"), xmlText(record.address));
    // Mobile and landline are joined with a blank. trimmed removes that blank when one of them is
    // empty, and when both are empty no phoneNumber element is written.
    const QString phones = QStringList{record.mobile, record.phone}.join(QLatin1Char(' ')).trimmed();
    if (!phones.isEmpty())
        x.writeTextElement(kKmlNamespace, QStringLiteral("phoneNumber"), xmlText(phones));

    x.writeStartElement(kKmlNamespace, QStringLiteral("ExtendedData"));
    QStringList names = headers();
    QStringList values = cells(number, record);
    // The three source-position fields go after the grid columns, so names and values stay paired
    // by index in the loop.
    names << kOriginalSystemField << kOriginalLngField << kOriginalLatField;
    values << coordinateSystemName(point.system) << QString::number(point.original.lng, 'g', 15)
           << QString::number(point.original.lat, 'g', 15);
    for (qsizetype i = 0; i < names.size(); ++i) {
        x.writeStartElement(kKmlNamespace, QStringLiteral("Data"));
        x.writeAttribute(QStringLiteral("name"), names[i]);
        x.writeTextElement(kKmlNamespace, QStringLiteral("value"), xmlText(values[i]));
        x.writeEndElement();
    }
    x.writeEndElement();

    x.writeStartElement(kKmlNamespace, QStringLiteral("Point"));
    // KML wants longitude, then latitude, separated by a comma.
    x.writeTextElement(kKmlNamespace, QStringLiteral("coordinates"),
                       degreesText(point.wgs84.lng) + QLatin1Char(',') + degreesText(point.wgs84.lat));
    x.writeEndElement();
    x.writeEndElement();
}

bool KmlWriter::commit(QString* error) {
    xml_->writeEndDocument(); // closes Document and kml
    if (xml_->hasError()) {
        // cancelWriting discards the temporary file, so an XML write error leaves any existing
        // file at the path as it was.
        file_->cancelWriting();
        *error = QStringLiteral("cannot write the KML document");
        return false;
    }
    if (!file_->commit()) {
        *error = file_->errorString();
        return false;
    }
    return true;
}

} // namespace vantorel
