/*
 * Turns program text into forms that can be spliced into other languages: a quoted JavaScript
 * literal, a quoted JSON string, a whole URL encoded after its authority, and a single query value
 * encoded strictly. Each function walks its input once into a fresh string; the URL encoders work
 * on UTF-8 bytes, the two string escapers on UTF-16 code units.
 */
#include "support/Escaping.h"

#include <cctype>

namespace vantorel {

QString jsStringLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        // Writing '<' as \x3C means no literal can contain "</script>", so it cannot close the
        // script element it sits in.
        case '<': out += QLatin1String("\\x3C"); break;
        default:
            if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7F)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            // Only code units below 0x20 need an escape here; DEL and U+2028 pass, which JSON
            // allows.
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString encodeUrl(const QString& url) {
    static const QByteArray kEscaped = QByteArrayLiteral("*<>#%\"{}|\\^[]`");
    const QByteArray utf8 = url.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    // The scheme and host are left as they are; only what follows the
    // authority is encoded.
    qsizetype start = 0;
    // Without "://" start stays 0 and the whole text is encoded; with it, everything up to the
    // first '/' after the authority (the whole text if there is none) is copied unchanged.
    const qsizetype scheme = utf8.indexOf("://");
    if (scheme >= 0) {
        const qsizetype slash = utf8.indexOf('/', scheme + 3);
        start = slash < 0 ? utf8.size() : slash;
        out += QString::fromUtf8(utf8.left(start));
    }
    for (qsizetype i = start; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8.at(i));
        // Example: "%41" is copied as it is, while the '%' of "100%" or "%G1" becomes %25.
        const bool escapeAlready = b == '%' && i + 2 < utf8.size() && std::isxdigit(uchar(utf8.at(i + 1))) &&
                                   std::isxdigit(uchar(utf8.at(i + 2)));
        if (escapeAlready)
            out += QLatin1Char('%');
        else if (b <= 0x20 || b >= 0x7F || kEscaped.contains(char(b)))
            out += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(char(b));
    }
    return out;
}

QString encodeQueryValue(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Example: "a b&é" becomes a%20b%26%C3%A9.
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += QLatin1Char(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

} // namespace vantorel
