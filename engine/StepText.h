// Reading a step number sent by a page: decimal digits with an optional sign,
// nothing else (no blanks, no hexadecimal). The page bridge trims first where
// its rules say so; the secondary window does not.
#pragma once

#include <QString>
#include <optional>

namespace vantorel {

// The integer the text spells, or nothing when it is not a plain decimal
// integer that fits an int.
std::optional<int> parseStepNumber(const QString& text);

} // namespace vantorel
