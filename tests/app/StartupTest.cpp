// The start-up sequence: where the application data folder goes, the copy of
// the city table that is never overwritten, the store and the check for an
// unpacked installation, and the built program ending with the message when
// it is started from a folder without qmr.db.
#include "app/Startup.h"
#include "tasks/CityTable.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

TEST(Startup, AppDataDirFollowsAnExistingAppdataElseTheFallback) {
    QTemporaryDir root;
    const QString appdata = root.filePath("roaming");
    const QString fallback = root.filePath("xdg/share");
    ASSERT_TRUE(QDir().mkpath(appdata));
    struct Case {
        const char* name;
        QString variable;
        QString expected;
    } cases[] = {{"unset", "", QDir(fallback).filePath("Vantorel")},
                 {"missing folder", root.filePath("nowhere"), QDir(fallback).filePath("Vantorel")},
                 {"existing folder", appdata, QDir(appdata).filePath("Vantorel")}};
    for (const Case& c : cases) {
        EXPECT_EQ(prepareAppDataDir(c.variable, fallback), c.expected) << c.name;
        EXPECT_TRUE(QFileInfo(c.expected).isDir()) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(root.filePath("nowhere"))) << "APPDATA itself is never created";
}

TEST(Startup, CityTableIsCopiedOnceAndNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cityarea.txt");
    ASSERT_TRUE(copyCityTableIfMissing(dir.path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray copied = file.readAll();
    file.close();
    EXPECT_EQ(copied.size(), 54727);
    EXPECT_EQ(copied, embeddedCityTable());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("110000 edited\r\n");
    file.close();
    EXPECT_TRUE(copyCityTableIfMissing(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "110000 edited\r\n");

    // A folder that is not there: the copy fails silently.
    EXPECT_FALSE(copyCityTableIfMissing(dir.filePath("missing")));
}

TEST(Startup, SequenceOpensTheStoreAndChecksTheWorkingDirectory) {
    QTemporaryDir root;
    const QString program = root.filePath("program");
    const QString elsewhere = root.filePath("elsewhere");
    QDir().mkpath(program);
    QDir().mkpath(elsewhere);
    StartupEnvironment env{root.path(), root.filePath("xdg"), elsewhere, QDir(program).filePath("qmr.db")};

    // Working directory without qmr.db: the store is still created beside
    // the program, then the message and the end of the program.
    {
        test::MessageCapture messages;
        const StartupResult r = runStartup(env);
        EXPECT_EQ(messages.messages, QStringList{kUnpackedInstallationText});
        EXPECT_FALSE(r.proceed);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.appDataDir, root.filePath("Vantorel"));
        EXPECT_TRUE(QFileInfo::exists(env.storePath));
        EXPECT_TRUE(QFileInfo::exists(root.filePath("Vantorel/cityarea.txt")));
    }
    // Started in the program's folder: no message.
    {
        env.workingDir = program;
        test::MessageCapture messages;
        const StartupResult r = runStartup(env);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_TRUE(r.proceed);
    }
    // A store whose lock cannot be made is refused, naming the lock file:
    // without the lock a second program could share the store.
    {
        env.storePath = root.filePath("no/such/folder/qmr.db");
        env.workingDir = elsewhere;
        test::MessageCapture messages;
        const StartupResult r = runStartup(env);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].contains(QDir::toNativeSeparators(env.storePath + ".lock")))
            << messages.messages[0].toStdString();
        EXPECT_FALSE(r.proceed);
        EXPECT_EQ(r.exitCode, kExitStoreInUse);
    }
}

TEST(Startup, ProgramStartedOutsideItsFolderEndsWithTheMessage) {
    const QString exe = QDir(test::binDir()).filePath("vantorel");
    ASSERT_TRUE(QFileInfo(exe).isExecutable()) << exe.toStdString();
    QTemporaryDir cwd;
    QProcess process;
    process.setWorkingDirectory(cwd.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("APPDATA", cwd.path());
    process.setProcessEnvironment(env);
    process.start(exe, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(err.contains(kUnpackedInstallationText)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(cwd.path()).filePath("qmr.db")));
    EXPECT_TRUE(QFileInfo::exists(QDir(cwd.path()).filePath("Vantorel/cityarea.txt")));
}

TEST(Startup, ABrowserThatCannotStartEndsTheProgramWithAMessage) {
    const QString exe = QDir(test::binDir()).filePath("vantorel");
    QTemporaryDir cwd;
    QProcess process;
    process.setWorkingDirectory(test::binDir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("APPDATA", cwd.path());
    env.insert("VANTOREL_CHROMIUM", cwd.filePath("no-such-chromium"));
    process.setProcessEnvironment(env);
    process.start(exe, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(err.contains("浏览器组件无法启动")) << err.toStdString();
    // Nothing was started: no window, no city table copy.
    EXPECT_FALSE(QFileInfo::exists(QDir(cwd.path()).filePath("Vantorel/cityarea.txt")));
}

// Qt's standard texts (message box buttons, the file dialog) in Chinese.
TEST(Startup, QtsOwnTextsAreChinese) {
    ASSERT_TRUE(installQtTranslations()) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "确定");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");
}
