// Shared by the fuzz targets: the input bytes as the texts the program
// would have, split at NUL bytes where a target needs several.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace vantorel::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input read as UTF-8, as an HTTP body is.
inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// The input cut at NUL bytes into at least `count` texts.
inline QStringList parts(const uint8_t* data, size_t size, int count) {
    QStringList out;
    for (const QByteArray& piece : bytes(data, size).split('\0'))
        out << QString::fromUtf8(piece);
    while (out.size() < count)
        out << QString();
    return out;
}

} // namespace vantorel::fuzz
