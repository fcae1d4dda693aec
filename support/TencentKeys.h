// The Tencent web-service keys as the user gives them: several at once (one
// per line in the settings and in a key file, where blank lines and "#"
// comments are ignored; separated by commas in VANTOREL_TENCENT_KEY), each
// checked for the service's form, and the one way a key may ever be shown:
// by its last four characters. No message, log line, report or store row
// carries a whole key.
//
// Every function is re-entrant and keeps no state.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

// A key shorter than this is refused with the long-standing message
// "请先在参数设置中填写腾讯地图Key" (the field was left empty or cut short).
inline constexpr int kMinTencentKeyLength = 10;

// Six groups of five upper-case letters or digits joined by hyphens (35
// characters), the form the service issues.
bool isWellFormedTencentKey(const QString& key);

// The last four characters of a key, the only part of it that is ever shown.
QString keyTail(const QString& key);
// "尾号ABCD": how messages and reports name a key.
QString keyLabel(const QString& key);

// The figures of one key for the run report.
struct KeyFigure {
    QString tail;     // the last four characters
    int requests = 0; // requests made with the key in this run
    QString retired;  // why it was retired ("121 此key每日调用量已达到上限"); empty while in use
};

struct TencentKeyList {
    QStringList keys; // trimmed, in the order given, each once
    // One line per key that is not of the service's form, naming the line
    // (or position) and the key by its last four characters; empty when all
    // are well formed. Keys shorter than kMinTencentKeyLength are left to
    // the short-key message and are not listed here.
    QStringList problems;
};

// Keys written one per line (the settings field, a key file). Blank lines and
// lines whose first non-blank character is "#" are ignored; a key repeated is
// kept once. Texts are trimmed.
TencentKeyList parseTencentKeyLines(const QString& text);
// Keys separated by commas (and line breaks), as in the environment variable.
TencentKeyList parseTencentKeyCommas(const QString& text);

} // namespace vantorel
