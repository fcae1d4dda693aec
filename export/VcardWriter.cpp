// Builds vCard 3.0 cards line by line and folds each content line.
#include "export/VcardWriter.h"

#include "export/RecordPoint.h"

namespace vantorel {

namespace {
// True when any ASCII digit 0 to 9 appears; landlineNumbers uses it to tell a number from a label.
bool hasDigit(const QString& text) {
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// Link values are URIs, not text: no escaping, but a line break would end
// the content line, so line breaks are dropped.
QString uriValue(const QString& url) {
    QString value = url;
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    // Trimming makes a value of only blanks empty, so card then writes no URL line.
    return value.trimmed();
}
} // namespace

// Every CR LF pair, lone CR or lone LF becomes one escaped \n; for example "a,b\r\nc" gives
// a\,b\nc.
QString VcardWriter::escapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char(','))
            out += QLatin1String("\\,");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("\\;");
        else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// Counts octets, not characters. For example, a 160-octet ASCII line gives 75 octets, then a blank
// and 74, then a blank and the last 11, each ending in CRLF.
QByteArray VcardWriter::foldLine(const QByteArray& line) {
    constexpr qsizetype kMaxOctets = 75;
    QByteArray out;
    qsizetype pos = 0;
    bool first = true;
    while (true) {
        // A continuation line spends one octet on its leading blank.
        const qsizetype room = first ? kMaxOctets : kMaxOctets - 1;
        if (line.size() - pos <= room) {
            if (!first)
                out += ' ';
            out += line.mid(pos);
            out += "\r\n";
            return out;
        }
        qsizetype end = pos + room;
        // Back off continuation octets (10xxxxxx) so a character stays whole.
        while (end > pos && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        if (!first)
            out += ' ';
        out += line.mid(pos, end - pos);
        out += "\r\n";
        pos = end;
        first = false;
    }
}

// For example, "0571-1234 (8001) 0571-5678 总机" gives "0571-1234 (8001)" and "0571-5678 总机"; a
// first part without digits still starts an entry, since nothing precedes it.
QStringList VcardWriter::landlineNumbers(const QString& landline) {
    QStringList numbers;
    const QStringList parts = landline.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const bool attach = !numbers.isEmpty() && (!hasDigit(part) || part.startsWith(QLatin1Char('(')));
        if (attach)
            numbers.last() += QLatin1Char(' ') + part;
        else
            numbers << part;
    }
    return numbers;
}

QByteArray VcardWriter::card(const StoredRecord& r) {
    QByteArray out;
    // Each line is encoded to UTF-8 and folded as it is added, so out holds finished bytes with
    // CRLF ends.
    auto add = [&out](const QString& line) { out += foldLine(line.toUtf8()); };

    const QString title = escapeText(r.title);
    add(QStringLiteral("BEGIN:VCARD"));
    add(QStringLiteral("VERSION:3.0"));
    add(QStringLiteral("FN:") + title);
    add(QStringLiteral("N:;;;;"));
    add(QStringLiteral("ORG:") + title);
    // Mobile numbers split on blanks only, each part its own TEL line.
    for (const QString& mobile : r.mobile.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        add(QStringLiteral("TEL;TYPE=CELL:") + escapeText(mobile));
    for (const QString& number : landlineNumbers(r.phone))
        add(QStringLiteral("TEL;TYPE=WORK:") + escapeText(number));
    if (!r.address.isEmpty()) {
        const QString address = escapeText(r.address);
        // The address fills the third of seven ADR components, the street; the other six stay
        // empty.
        add(QStringLiteral("ADR;TYPE=WORK:;;") + address + QStringLiteral(";;;;"));
        add(QStringLiteral("LABEL;TYPE=WORK:") + address);
    }
    const QString url = uriValue(r.url);
    if (!url.isEmpty())
        add(QStringLiteral("URL:") + url);
    // GEO is WGS-84, latitude first (RFC 2426), whatever the service's own
    // order and system; records without a usable point have none.
    RecordPoint point;
    if (recordPoint(r, &point))
        add(QStringLiteral("GEO:") + degreesText(point.wgs84.lat) + QLatin1Char(';') +
            degreesText(point.wgs84.lng));
    // Parts are trimmed, so blank-only fields are left out; the joining line break is escaped to
    // \n by escapeText.
    QStringList note;
    if (!r.city.trimmed().isEmpty())
        note << QStringLiteral("城市：") + r.city.trimmed();
    if (!r.keyword.trimmed().isEmpty())
        note << QStringLiteral("关键字：") + r.keyword.trimmed();
    if (!r.dataSource.trimmed().isEmpty())
        note << QStringLiteral("数据源：") + r.dataSource.trimmed();
    if (!note.isEmpty())
        add(QStringLiteral("NOTE:") + escapeText(note.join(QLatin1Char('\n'))));
    add(QStringLiteral("END:VCARD"));
    return out;
}

bool VcardWriter::open(const QString& file, QString* error) {
    // QSaveFile writes to a temporary file and leaves the target untouched until commit.
    file_ = std::make_unique<QSaveFile>(file);
    if (!file_->open(QIODevice::WriteOnly)) {
        *error = file_->errorString();
        return false;
    }
    return true;
}

void VcardWriter::write(qint64, const StoredRecord& record) {
    file_->write(card(record));
}

bool VcardWriter::commit(QString* error) {
    // On success the temporary replaces the target; on failure it is discarded and its error text
    // returned.
    if (!file_->commit()) {
        *error = file_->errorString();
        return false;
    }
    return true;
}

} // namespace vantorel
