/*
 * Splits a text into words by one left-to-right scan with a position p. Each word is either a
 * quoted run, with doubled quotes collapsed, or a bare run ending at a blank, a comma or the end.
 * Blanks are skipped after each word, and one comma may follow.
 */
#include "support/DelimitedText.h"

namespace vantorel {

namespace {
// NUL (code 0) is left out because it ends the text. The loops below rely on at() returning NUL
// past the end, which is not blank.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; }
} // namespace

QStringList splitDelimitedText(const QString& text) {
    QStringList words;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // A NUL ends the text, as it would a C string.
    const auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(0); };
    while (isBlank(at(p)))
        ++p;
    while (!at(p).isNull()) {
        QString word;
        if (at(p) == QLatin1Char('"')) {
            ++p;
            while (!at(p).isNull()) {
                if (at(p) == QLatin1Char('"')) {
                    if (at(p + 1) == QLatin1Char('"')) {
                        word += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                word += at(p++);
            }
        } else {
            const qsizetype start = p;
            while (at(p).unicode() > 0x20 && at(p) != QLatin1Char(','))
                ++p;
            // A bare word never contains a comma or blank. A quote inside it is kept literally,
            // for example ab"c stays as one word.
            word = text.mid(start, p - start);
        }
        words << word;
        while (isBlank(at(p)))
            ++p;
        if (at(p) == QLatin1Char(',')) {
            // Gives the trailing empty word for "a,". For "a,,b" the scan stops at the second
            // comma with an empty bare word, giving "a", "", "b".
            if (at(p + 1).isNull())
                words << QString();
            do {
                ++p;
            } while (isBlank(at(p)));
        }
    }
    return words;
}

} // namespace vantorel
