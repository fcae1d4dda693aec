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

// The HTTP client's URL encoder, applied once to a whole assembled URL. In the
// path and query it replaces every blank and control character, every
// non-ASCII character and * < > # % " { } | \ ^ [ ] ` by %XX per UTF-8 byte
// (upper-case hex); everything else, ( ) , : & = + / ? among them, passes.
QString encodeUrl(const QString& url);

} // namespace vantorel
