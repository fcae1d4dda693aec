/*
 * Fills the template's AMAP_KEY and AMAP_SECURITY_CODE assignments with the given key and code,
 * each written by scriptLiteral. The page is decoded from UTF-8, the first match of each
 * assignment is found by a pattern from assignment, and both matches are replaced in an order that
 * keeps their offsets valid before the page is encoded back to UTF-8.
 */
#include "providers/GaodeHostPage.h"

#include "support/Escaping.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

// "var NAME = '...';" or with double quotes, on one line.
QRegularExpression assignment(const char* name) {
    // The quoted value may hold neither its own quote nor a newline, so only a plain literal on
    // one line matches.
    return QRegularExpression(
        QStringLiteral("var\\s+%1\\s*=\\s*(?:'[^'\\n]*'|\"[^\"\\n]*\")\\s*;").arg(QLatin1String(name)));
}

// A JavaScript string literal that also cannot close the script element.
QString scriptLiteral(const QString& text) {
    QString out = jsStringLiteral(text);
    // Inside a JavaScript string "<\/" still reads as "</", but the HTML parser no longer sees a
    // closing tag.
    out.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return out;
}

} // namespace

std::optional<QByteArray> fillGaodeHostPage(const QByteArray& templatePage, const QString& key,
                                            const QString& securityCode, QString* error) {
    QString page = QString::fromUtf8(templatePage);
    const QRegularExpression keyLine = assignment("AMAP_KEY");
    const QRegularExpressionMatch keyMatch = keyLine.match(page);
    if (!keyMatch.hasMatch()) {
        if (error)
            *error = QStringLiteral("高德主机页面 cef_300_percent.pak 中没有 AMAP_KEY 一行，无法填入Key");
        return std::nullopt;
    }
    const QString keyText = QStringLiteral("var AMAP_KEY = %1;").arg(scriptLiteral(key));
    const QString codeText = QStringLiteral("var AMAP_SECURITY_CODE = %1;").arg(scriptLiteral(securityCode));
    const QRegularExpression codeLine = assignment("AMAP_SECURITY_CODE");
    const QRegularExpressionMatch codeMatch = codeLine.match(page);
    // The later match is replaced first so the earlier match's start still points at its text; the
    // other order would shift the later offset by the change in length.
    if (codeMatch.hasMatch() && codeMatch.capturedStart() > keyMatch.capturedStart()) {
        page.replace(codeMatch.capturedStart(), codeMatch.capturedLength(), codeText);
        page.replace(keyMatch.capturedStart(), keyMatch.capturedLength(), keyText);
    } else if (codeMatch.hasMatch()) {
        page.replace(keyMatch.capturedStart(), keyMatch.capturedLength(), keyText);
        page.replace(codeMatch.capturedStart(), codeMatch.capturedLength(), codeText);
    } else {
        // With no code line, the new code line is put in front of the key line.
        page.replace(keyMatch.capturedStart(), keyMatch.capturedLength(),
                     codeText + QLatin1Char('\n') + keyText);
    }
    return page.toUtf8();
}

} // namespace vantorel
