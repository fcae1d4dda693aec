/*
 * Turns a path from the save dialog into the file an export writes. exportTargetFile splits off
 * the last path part, checks it with isFileName and appends the suffix. chooseExportFile loops
 * over ask until it has a path or the user cancels: a refused name brings a warning, and an
 * existing completed file brings the replace question.
 */
#include "dialogs/ExportFileName.h"

#include "support/Messages.h"
#include "support/Questions.h"

#include <QFileInfo>

namespace vantorel {

namespace {
const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

bool isFileName(const QString& name) {
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kForbidden.contains(c))
            return false;
    return true;
}
} // namespace

QString exportTargetFile(const QString& chosen, const QString& suffix, QString* refusal) {
    // The dialog gives a path; only its last part is the name the user typed.
    QString name = chosen;
    // Only '/' is searched. Without one, lastIndexOf gives -1, so folder stays empty and mid(0)
    // keeps the whole text; for "/home/a/qmr.db" folder is "/home/a/" and name is "qmr.db".
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? chosen.left(slash + 1) : QString();
    name = chosen.mid(slash + 1);
    if (!isFileName(name)) {
        *refusal = QStringLiteral("“%1”不是有效的文件名：文件名不能为空，不能以空格或“.”结尾，"
                                  "也不能含有 \\ / : * ? \" < > | 等字符")
                       .arg(name);
        return {};
    }
    refusal->clear();
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return folder + name;
}

QString replaceFileQuestion(const QString& file) {
    return QStringLiteral("%1 已存在。您想要替换它吗？").arg(QFileInfo(file).fileName());
}

QString chooseExportFile(const std::function<QString()>& ask, const QString& suffix) {
    for (;;) {
        const QString chosen = ask();
        if (chosen.isEmpty())
            return {};
        QString refusal;
        const QString file = exportTargetFile(chosen, suffix, &refusal);
        if (file.isEmpty()) {
            showWarning(refusal);
            continue;
        }
        // A no to the replace question goes back to the dialog instead of cancelling the export.
        if (QFileInfo::exists(file) && !askQuestion(replaceFileQuestion(file)))
            continue;
        return file;
    }
}

} // namespace vantorel
