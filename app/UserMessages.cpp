// Maps the error texts of SQLite and of the C library to sentences a user
// can act on. Matching is on the well-known English phrases, case-blind.
#include "app/UserMessages.h"

#include "support/Text.h"

#include <QDir>
#include <QRegularExpression>

namespace vantorel {

namespace {

struct Phrase {
    const char* english;
    const char* chinese;
};

// First match wins: the more specific phrases come first.
const Phrase kPhrases[] = {
    {"malformed", "数据库文件已损坏"},
    {"not a database", "这个文件不是本程序的数据库文件，或已损坏"},
    {"database is locked", "数据库文件正被另一个程序使用，请关闭其他正在运行的本程序后重试"},
    {"busy", "数据库文件正被另一个程序使用，请关闭其他正在运行的本程序后重试"},
    {"disk is full", "磁盘空间已满，请清理磁盘后重试"},
    {"no space left", "磁盘空间已满，请清理磁盘后重试"},
    {"disk i/o error", "读写磁盘时出错，数据库文件可能被其他程序改动或删除"},
    {"readonly", "文件是只读的，无法写入"},
    {"read-only", "文件是只读的，无法写入"},
    {"permission denied", "没有访问这个文件的权限"},
    {"access denied", "没有访问这个文件的权限"},
    {"is a directory", "这是一个文件夹，不是文件"},
    {"no such file or directory", "文件或文件夹不存在"},
    {"unable to open database file", "无法打开数据库文件（文件夹不存在或没有权限）"},
    {"failed to open database", "无法打开数据库文件"},
    {"no such table", "数据库文件的内容不完整，缺少需要的表"},
    {"no such column", "数据库文件的内容与本程序的版本不符"},
    {"cannot create", "无法创建文件（文件夹不存在、没有权限或文件正被其他程序打开）"},
    {"cannot replace", "无法替换已有的文件（它可能正被其他程序打开）"},
    {"cannot write", "无法写入文件"},
    {"constraint", "数据库拒绝了这条数据"},
    {"interrupted", "操作被中断"},
};

bool hasAsciiLetter(const QString& text) {
    for (QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

// The file a text quotes: Failed to open database "<path>" : ...
QString quotedFile(const QString& detail) {
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*[/\\\\][^\"]*)\""));
    const QRegularExpressionMatch m = quoted.match(detail);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString userErrorText(const QString& detail, const QString& file) {
    // Statements are for developers: "(statement: ...)" and what follows go.
    QString text = detail;
    const qsizetype statement = text.indexOf(QStringLiteral(" ("));
    if (containsChinese(text) && statement < 0)
        return text;
    const QString named = quotedFile(text).isEmpty() ? file : quotedFile(text);
    if (statement >= 0)
        text.truncate(statement);
    if (containsChinese(text))
        return text;

    QString sentence = QStringLiteral("发生了意外错误");
    const QString lower = text.toLower();
    // "Failed to open database ... : <reason>": the reason says more.
    QString reason = lower;
    const qsizetype colon = lower.lastIndexOf(QStringLiteral(" : "));
    if (colon >= 0)
        reason = lower.mid(colon + 3);
    bool found = false;
    for (const QString& where : {reason, lower}) {
        for (const Phrase& p : kPhrases) {
            if (where.contains(QLatin1String(p.english))) {
                sentence = QString::fromUtf8(p.chinese);
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    if (!named.isEmpty())
        sentence += QStringLiteral("（文件：%1）").arg(QDir::toNativeSeparators(named));
    return sentence + QStringLiteral("。");
}

QString plainMessageText(const QString& text, const QString& file) {
    const qsizetype colon = text.lastIndexOf(QChar(0xFF1A)); // full-width colon
    const QString head = colon >= 0 ? text.left(colon + 1) : QString();
    const QString tail = colon >= 0 ? text.mid(colon + 1) : text;
    if (!hasAsciiLetter(tail))
        return text;
    // Only a known error text is replaced: a tail that is a file name or a
    // listing's title (English words too) is part of the message.
    const QString lower = tail.toLower();
    bool known = lower.contains(QLatin1String("statement:"));
    for (const Phrase& p : kPhrases)
        known = known || lower.contains(QLatin1String(p.english));
    if (!known)
        return text;
    return head + userErrorText(tail, file);
}

bool messageReportsError(const QString& text) {
    static const char* const kMarks[] = {"失败", "无法", "错误", "已停止", "损坏"};
    for (const char* mark : kMarks)
        if (text.contains(QString::fromUtf8(mark)))
            return true;
    return false;
}

} // namespace vantorel
