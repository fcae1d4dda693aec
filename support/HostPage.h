// The Gaode host page: an HTML page installed beside the program as
// cef_300_percent.pak, which loads the AMap JavaScript API with the user's
// key. The browser never opens it as a file: it serves the page's bytes from
// memory under one fixed https address of a name that cannot exist on any
// network (".invalid"), so that no page ever has a file:// origin from which
// it could read the user's files. The start action loads hostPageUrl(); the
// browser answers that address, and only that one, with the bytes.
//
// Pure functions, any thread; readInstalledHostPage reads the disk.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantorel {

// The address the host page is served under (no query). Callers may add a
// query; the page reads ?api=&key=&code= from it.
QString hostPageUrl();

// The scheme and host of that address: nothing else is ever served there.
QString hostPageOrigin();

// Whether url is the host page's address (with or without a query).
bool isHostPageUrl(const QString& url);

// The installed host page file: cef_300_percent.pak in the working directory.
QString installedHostPageFile();

// The largest host page served; a bigger file is refused.
inline constexpr qint64 kMaxHostPageBytes = 4 * 1024 * 1024;

// Reads the installed host page. False, with what went wrong and the file
// named in *error, when it is missing, unreadable, not a regular file or
// larger than kMaxHostPageBytes.
bool readInstalledHostPage(QByteArray* html, QString* error);

} // namespace vantorel
