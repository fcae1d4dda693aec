/*
 * Copies a Qt resource to a disk file and makes one directory level.
 */
#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantorel {

bool extractResourceToFile(const QString& name, const QString& type, const QString& path) {
    QString found;
    // Every file under the resource root is visited; the first whose path after ":/" equals
    // "<type>/<name>" ignoring case is taken, e.g. ":/HTML/Page.htm" for type html and name
    // page.htm.
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    const QString wanted = type + QLatin1Char('/') + name;
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (candidate.mid(2).compare(wanted, Qt::CaseInsensitive) == 0) {
            found = candidate;
            break;
        }
    }
    if (found.isEmpty())
        return false;
    QFile resource(found);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or failed flush gives false, though the file may already be truncated or
    // partly written.
    return out.write(bytes) == bytes.size() && out.flush();
}

bool ensureDirectory(const QString& path) {
    if (QFileInfo(path).isDir())
        return false;
    return QDir().mkdir(path);
}

} // namespace vantorel
