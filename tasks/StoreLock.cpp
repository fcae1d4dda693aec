/*
 * Takes an exclusive flock on "<store>.lock" and keeps its descriptor in a StoreLock until
 * destruction. A lock file that is a link, is not a regular file, or is held by another process is
 * refused. The process that wins the lock writes its id into the file.
 */
#include "tasks/StoreLock.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

std::unique_ptr<StoreLock> StoreLock::acquire(const QString& storePath, QString* error) {
    const QString lockPath = storePath + QStringLiteral(".lock");
    const QString folder = QDir::toNativeSeparators(QFileInfo(storePath).absolutePath());
    const QByteArray name = QFile::encodeName(lockPath);
    const QString file = QDir::toNativeSeparators(QFileInfo(lockPath).absoluteFilePath());
    // O_NOFOLLOW: a symbolic link planted as the lock is not followed (its
    // target would be truncated below). O_NONBLOCK: a planted FIFO does not
    // hang the start.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock. errno
    // is saved before later calls can overwrite it.
    if (fd < 0) {
        const int why = errno;
        *error = why == ELOOP
                     ? QStringLiteral("数据库锁文件 %1 是一个符号链接，为安全起见拒绝使用。请删除它后重试。")
                           .arg(file)
                     : QStringLiteral("无法创建或打开数据库锁文件 %1（%2），不能保证只有一个程序使用数据库。")
                           .arg(file, QString::fromLocal8Bit(std::strerror(why)));
        return nullptr;
    }
    struct stat info = {};
    // fstat checks the file that was actually opened, so the check and the lock apply to the same
    // object.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        *error =
            QStringLiteral("数据库锁文件 %1 不是普通文件或另有硬链接，为安全起见拒绝使用。请删除它后重试。")
                .arg(file);
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. pread then reads at most 31 bytes
    // of the holder's id into a zeroed buffer, without moving the file offset.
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
    // The file is truncated only after the lock is won, so a refused program never wipes the
    // holder's id. A failed write leaves the lock in place.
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
