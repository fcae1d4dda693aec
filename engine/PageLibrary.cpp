/*
 * Locates the page-script library in the current directory, reads it whole as UTF-8 and strips
 * every carriage return and line feed so it can be injected as one line.
 */
#include "engine/PageLibrary.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace vantorel {

QString loadPageLibrary() {
    const QDir here = QDir::current();
    QString path = here.filePath(QStringLiteral("libs/jqlite"));
    // Only existence is checked, so when libs/jqlite exists but cannot be opened, jqlite is not
    // tried and the open below fails.
    if (!QFile::exists(path))
        path = here.filePath(QStringLiteral("jqlite"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PageLibraryError(QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString())
                                   .toStdString());
    QString text = QString::fromUtf8(file.readAll());
    // Lines end in LF, CRLF or CR; every line break goes.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace vantorel
