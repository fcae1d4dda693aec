// The store's lock and the store's file mode: nothing planted beside the
// store is written through, a lock that cannot be taken refuses the start,
// and the files that hold the user's records are the user's alone.
#include "tasks/StoreLock.h"
#include "support/PrivateFile.h"
#include "tasks/DBconn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantorel;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Runs with a permissive umask, as on a typical system.
struct Umask {
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

} // namespace

TEST(StoreLock, APlantedLinkOrHardLinkIsRefusedAndItsTargetUntouched) {
    QTemporaryDir dir;
    const QString store = dir.filePath("qmr.db");
    const QString target = dir.filePath("precious.txt");
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();

    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        const QByteArray lock = QFile::encodeName(store + ".lock");
        ::unlink(lock.constData());
        ASSERT_EQ(symbolic ? ::symlink(QFile::encodeName(target).constData(), lock.constData())
                           : ::link(QFile::encodeName(target).constData(), lock.constData()),
                  0);
        QString error;
        EXPECT_EQ(StoreLock::acquire(store, &error), nullptr);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(store + ".lock"))) << error.toStdString();
        EXPECT_EQ(contentOf(target), "keep me");
    }
}

TEST(StoreLock, ALockThatCannotBeMadeRefusesNamingTheFile) {
    QTemporaryDir dir;
    const QString store = dir.filePath("no/such/folder/qmr.db");
    QString error;
    EXPECT_EQ(StoreLock::acquire(store, &error), nullptr);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(store + ".lock"))) << error.toStdString();
}

TEST(StoreLock, TheLockIsOwnerOnlyAndRefusesASecondHolder) {
    const Umask permissive(022);
    QTemporaryDir dir;
    const QString store = dir.filePath("qmr.db");
    QString error;
    const auto first = StoreLock::acquire(store, &error);
    ASSERT_NE(first, nullptr) << error.toStdString();
    EXPECT_EQ(modeOf(store + ".lock"), mode_t(0600));
    // flock locks belong to the open file: a second open in this process
    // is refused as another program would be.
    EXPECT_EQ(StoreLock::acquire(store, &error), nullptr);
    EXPECT_TRUE(error.contains(QString::number(::getpid()))) << error.toStdString();
}

TEST(StoreFiles, TheStoreIsCreatedOwnerOnly) {
    const Umask permissive(022);
    QTemporaryDir dir;
    const QString path = dir.filePath("qmr.db");
    DBconn store(path);
    store.initDB();
    store.addKeyword(7, {"杭州市@@@@@@餐饮"});
    EXPECT_EQ(modeOf(path), mode_t(0600));

    // An existing file is left as it is, a link is not followed.
    const QString existing = dir.filePath("existing.db");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(existing).constData(), 0640);
    EXPECT_TRUE(ensureOwnerOnlyFile(existing));
    EXPECT_EQ(modeOf(existing), mode_t(0640));
    const QString link = dir.filePath("link.db");
    ASSERT_EQ(::symlink("no-such-target", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(ensureOwnerOnlyFile(link));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no-such-target"))) << "the link's target was not created";
}
