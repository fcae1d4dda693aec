#include "tasks/StoreLock.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantorel {

std::unique_ptr<StoreLock> StoreLock::acquire(const QString& storePath, QString* error) {
    const QString lockPath = storePath + QStringLiteral(".lock");
    const QString folder = QDir::toNativeSeparators(QFileInfo(storePath).absolutePath());
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // No lock file can be made where the store would be (a folder that
        // does not exist or cannot be written): the store cannot be opened
        // there either, and its own open reports that with the path.
        return std::unique_ptr<StoreLock>(new StoreLock(-1));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buffer[32] = {};
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        const QString holder = n > 0 ? QString::fromLatin1(buffer, int(n)).trimmed() : QStringLiteral("未知");
        ::close(fd);
        *error = QStringLiteral("文件夹 %1 中的数据库 qmr.db 正被另一个程序使用（进程 %2）。"
                                "同一文件夹中同时只能运行一个采集程序。")
                     .arg(folder, holder);
        return nullptr;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return std::unique_ptr<StoreLock>(new StoreLock(fd));
}

StoreLock::~StoreLock() {
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace vantorel
