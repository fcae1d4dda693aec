#include "support/Text.h"

namespace vantorel {

namespace {
// Every code unit up to U+0020 counts as white, so tabs, line breaks and other control characters
// go with the space.
bool isWhite(QChar c) { return c.unicode() <= 0x20; }

int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

QString trimWhite(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text.at(begin)))
        ++begin;
    while (end > begin && isWhite(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// "a,,b" split at "," gives "a", "", "b". A trailing delimiter adds a final empty item.
QStringList splitByDelimiter(const QString& text, const QString& delimiter) {
    QStringList parts;
    if (delimiter.isEmpty()) {
        parts << text;
        return parts;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        parts << text.mid(from, at - from);
        from = at + delimiter.size();
    }
    parts << text.mid(from);
    return parts;
}

// Only a text that trimming leaves unchanged loses its last delimiter: "a;" gives "a", but " a; "
// gives "a;".
QString trimTrailingDelimiter(const QString& text, QChar delimiter) {
    const QString t = trimWhite(text);
    if (t == text && !t.isEmpty() && t.back() == delimiter)
        return t.left(t.size() - 1);
    return t;
}

bool containsChinese(const QString& text) {
    for (QChar c : text) {
        // The scan stops at the first NUL, so a Chinese character after it is not seen.
        if (c.isNull())
            return false;
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    }
    return false;
}

void unescapeUnicode(const QString& text, QString& output) {
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("\\u"), pos);
        if (at < 0) {
            output += text.mid(pos);
            return;
        }
        output += text.mid(pos, at - pos);
        // Up to four digits follow; fewer are taken at the end of the text.
        const qsizetype digitsFrom = at + 2;
        const qsizetype digitsTo = std::min<qsizetype>(digitsFrom + 4, text.size());
        if (digitsFrom >= digitsTo)
            throw ConversionError("'\\u' at the end of the text is not a valid escape");
        uint code = 0;
        for (qsizetype i = digitsFrom; i < digitsTo; ++i) {
            const int v = hexValue(text.at(i));
            if (v < 0)
                throw ConversionError(QStringLiteral("'%1' is not a valid hexadecimal escape")
                                          .arg(text.mid(at, digitsTo - at))
                                          .toStdString());
            code = code * 16 + uint(v);
        }
        // Each escape yields exactly one UTF-16 code unit.
        output += QChar(char16_t(code % 65536));
        pos = digitsTo;
    }
}

QString stripSingleQuotes(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('\''));
    return out;
}

bool isAsciiDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace vantorel
