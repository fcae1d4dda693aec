/*
 * Splits the user's key text into entries, each named by its line or position. collect then trims
 * them and drops blanks, "#" comments and repeats. It also notes each long enough key that is not
 * of the service's form.
 */
#include "support/TencentKeys.h"

#include "support/Text.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

// entries: (where, text) pairs; where names the line or position for
// problems.
TencentKeyList collect(const QList<QPair<QString, QString>>& entries) {
    TencentKeyList list;
    for (const auto& [where, raw] : entries) {
        const QString key = trimWhite(raw);
        // Repeats are compared after trimming, so " K " and "K" count once, and a repeat's problem
        // is not listed again.
        if (key.isEmpty() || key.startsWith(QLatin1Char('#')) || list.keys.contains(key))
            continue;
        list.keys << key;
        // A short key such as "abc" stays in keys with no problem line.
        if (key.size() >= kMinTencentKeyLength && !isWellFormedTencentKey(key))
            list.problems << QStringLiteral(
                                 "%1的Key（%2）不是腾讯地图Key的格式：应为6组5位大写字母或数字，用“-”连接")
                                 .arg(where, keyLabel(key));
    }
    return list;
}

} // namespace

bool isWellFormedTencentKey(const QString& key) {
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{5}(-[A-Z0-9]{5}){5}$"));
    return form.match(key).hasMatch();
}

QString keyTail(const QString& key) {
    return key.right(4);
}

QString keyLabel(const QString& key) {
    return QStringLiteral("尾号") + keyTail(key);
}

TencentKeyList parseTencentKeyLines(const QString& text) {
    QList<QPair<QString, QString>> entries;
    // CRLF becomes LF first, so a Windows file splits at the same places. Line numbers count from
    // one, blank and comment lines included.
    const QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        entries.append({QStringLiteral("第%1行").arg(i + 1), lines[i]});
    return collect(entries);
}

TencentKeyList parseTencentKeyCommas(const QString& text) {
    QList<QPair<QString, QString>> entries;
    // A "\r" left before a line break is white, so trimWhite removes it.
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    const QStringList parts = text.split(separators);
    for (int i = 0; i < parts.size(); ++i)
        entries.append({QStringLiteral("第%1个").arg(i + 1), parts[i]});
    return collect(entries);
}

} // namespace vantorel
