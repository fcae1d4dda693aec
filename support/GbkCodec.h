// GBK text codec. The city area table ships GBK-encoded (as the Chinese
// Windows code page writes it); this converts between those bytes and QString
// through the C library's iconv, which every Debian system has.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantorel {

// Decodes GBK bytes. Byte sequences that are not GBK become U+FFFD, one per
// offending byte, so a damaged file still reads line by line.
QString fromGbk(const QByteArray& bytes);

// Encodes to GBK. Characters that GBK cannot hold become '?'.
QByteArray toGbk(const QString& text);

} // namespace vantorel
