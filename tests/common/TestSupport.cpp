#include "tests/common/TestSupport.h"

#include <QDir>
#include <QThread>

namespace vantorel::test {

QString sourceDir() {
    const QString fromEnv = qEnvironmentVariable("VANTOREL_SOURCE_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

QString binDir() {
    const QString fromEnv = qEnvironmentVariable("VANTOREL_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace vantorel::test
