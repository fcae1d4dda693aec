// The Gaode host page with the user's AMap key and security code filled in.
// The page installed beside the program (cef_300_percent.pak) is the
// template: its lines "var AMAP_KEY = '...';" and
// "var AMAP_SECURITY_CODE = '...';" receive the key and code from the
// settings, written as JavaScript string literals, so the user never edits
// HTML. With no key in the settings the installed page is used as it is, so
// a page that already holds a key keeps working.
//
// Re-entrant; the file function touches only the files it names.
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

// Reads the template at templatePath, fills it and writes the copy as
// cef_300_percent.pak into dataDir (replacing an older copy). Returns the
// copy's path, or an empty text with the reason in *error (the template
// unreadable or without AMAP_KEY, the copy not writable).
QString writeFilledGaodeHostPage(const QString& templatePath, const QString& dataDir, const QString& key,
                                 const QString& securityCode, QString* error);

} // namespace vantorel
