// Escaping of texts that the program splices into other languages: page
// scripts get JavaScript string literals, request URLs go once through the
// URL encoder. A quote, backslash, line break or "</script>" in a city or a
// keyword can neither break nor inject a script.
#pragma once

#include <QString>

namespace vantorel {

// A complete JavaScript string literal, quotes included: "..." with
// backslash, quotes, control characters, U+2028/U+2029 and '<' escaped.
QString jsStringLiteral(const QString& text);

// A complete JSON string, quotes included, escaped as RFC 8259 requires
// (quote, backslash, control characters); other characters pass unchanged.
QString jsonString(const QString& text);

// The HTTP client's URL encoder, applied to a whole assembled URL. In the
// path and query it replaces every blank and control character, every
// non-ASCII character and * < > # % " { } | \ ^ [ ] ` by %XX per UTF-8 byte
// (upper-case hex); everything else, ( ) , : & = + / ? among them, passes.
// A '%' that already starts an escape (two hex digits follow) is kept, so a
// URL whose values were encoded on their own passes unchanged.
//
// It cannot tell a separator from data: a value holding & = + # is cut or
// changed by it. Values go through encodeQueryValue instead.
QString encodeUrl(const QString& url);

// One query value (or URL fragment value) percent-encoded on its own: every
// UTF-8 byte except the unreserved A-Z a-z 0-9 - . _ ~ becomes %XX
// (upper-case hex). The blank becomes %20, never '+'. Whatever the text
// holds, it arrives as one value: & = + # % ? cannot end it or start
// another parameter.
QString encodeQueryValue(const QString& value);

} // namespace vantorel
