// The Gaode host page with the user's AMap key and security code filled in.
// The page installed beside the program (cef_300_percent.pak) is the
// template: its lines "var AMAP_KEY = '...';" and
// "var AMAP_SECURITY_CODE = '...';" receive the key and code from the
// settings, written as JavaScript string literals, so the user never edits
// HTML. With no key in the settings the installed page is used as it is, so
// a page that already holds a key keeps working.
//
// Re-entrant. The browser serves the filled page from memory (support/HostPage),
// so the key is never written into a file a page could name.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vantorel {

// The template with the key and security code filled in. Nothing (and the
// reason in *error) when the template has no AMAP_KEY line to fill; a missing
// AMAP_SECURITY_CODE line is added before the AMAP_KEY line.
std::optional<QByteArray> fillGaodeHostPage(const QByteArray& templatePage, const QString& key,
                                            const QString& securityCode, QString* error);

} // namespace vantorel
