/*
 * Finds the source and build folders from environment variables, falling back to the working
 * directory and the program's folder. It also lists processes by reading their Linux /proc command
 * lines, and waits on a condition while pumping the Qt event loop.
 */
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace vantorel::test {

QString sourceDir() {
    const QString fromEnv = qEnvironmentVariable("VANTOREL_SOURCE_DIR");
    // A variable that is unset and one that is empty both fall back.
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

QString binDir() {
    const QString fromEnv = qEnvironmentVariable("VANTOREL_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

QList<int> processesMentioning(const QString& text) {
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        // Only /proc entries with numeric names are process ids; every other entry is skipped.
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        // A process that ends, or cannot be read, between the listing and this open is simply left
        // out.
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll()).contains(text))
            found << pid;
    }
    return found;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each pass handles events for at most 20 ms and then sleeps 2 ms. Because the condition
        // is checked before the clock, a condition that already holds returns true even with a
        // timeout of zero.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace vantorel::test
