// A query value encoded on its own holds only unreserved characters and
// escapes, decodes back to itself, and passes the whole-URL encoder
// unchanged.
#include "fuzz/FuzzInput.h"
#include "support/Escaping.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString value = vantorel::fuzz::text(data, size);
    const QString encoded = vantorel::encodeQueryValue(value);
    for (const QChar c : encoded)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('%') && c != QLatin1Char('-') &&
            c != QLatin1Char('.') && c != QLatin1Char('_') && c != QLatin1Char('~'))
            __builtin_trap();
    if (QUrl::fromPercentEncoding(encoded.toLatin1()) != value)
        __builtin_trap();
    const QString url = QStringLiteral("http://h/q?v=") + encoded;
    if (vantorel::encodeUrl(url) != url)
        __builtin_trap();
    vantorel::encodeUrl(value);
    return 0;
}
