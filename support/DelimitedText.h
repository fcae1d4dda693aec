// Splitting a text into words by the delimited-text rules the exclusion
// fields use: a comma, or any run of blanks and control characters, separates
// two words; a word in double quotes may contain separators, two double
// quotes inside it standing for one; two commas in a row, or a comma at the
// very end, give an empty word.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

QStringList splitDelimitedText(const QString& text);

} // namespace vantorel
