// Text helpers shared by every layer: splitting, trimming, recognising Chinese
// text, undoing "\u" escapes. Texts are QString, so a "character" is one UTF-16
// code unit and lengths count exactly what users of the task strings count.
// Every function is re-entrant and keeps no state between calls.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vantorel {

// Thrown by unescapeUnicode when the digits after "\u" are not hexadecimal.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Removes every character up to and including the blank (control characters
// and spaces) from both ends. This is the program's meaning of "white space
// removed at both ends"; non-ASCII spaces such as U+3000 are kept.
QString trimWhite(const QString& text);

// Splits at every occurrence of the delimiter (one or more characters). The
// result always has one item more than there were occurrences; empty items are
// kept, and an empty text gives one empty item.
QStringList splitByDelimiter(const QString& text, const QString& delimiter);

// Removes one trailing delimiter from a text that has no surrounding white
// space; a text with surrounding white space is only trimmed.
QString trimTrailingDelimiter(const QString& text, QChar delimiter);

// True when a character before the first NUL lies in U+4E00..U+9FA5.
bool containsChinese(const QString& text);

// Appends text to output with every "\u" escape (up to four hex digits)
// replaced by its UTF-16 code unit. Throws ConversionError on a malformed
// escape; what was appended before the failure stays in output.
void unescapeUnicode(const QString& text, QString& output);

// The text without any single-quote character.
QString stripSingleQuotes(const QString& text);

// Whether the text is made of ASCII digits only (and is not empty).
bool isAsciiDigits(const QString& text);

} // namespace vantorel
