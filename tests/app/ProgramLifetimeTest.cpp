// The programs leave no Chromium behind: not after a normal end, not when
// they are terminated, not when they are killed outright.
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

QProcessEnvironment offscreen(const QString& appData) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("APPDATA", appData);
    return env;
}

} // namespace

TEST(ProgramLifetime, TheWindowProgramTakesItsChromiumAlongHoweverItEnds) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        QTemporaryDir cwd;
        // The start-up check wants the store beside the working directory.
        QFile(cwd.filePath("qmr.db")).open(QIODevice::WriteOnly);
        const QString profile = cwd.filePath("cache");
        QProcess program;
        program.setWorkingDirectory(cwd.path());
        program.setProcessEnvironment(offscreen(cwd.path()));
        program.start(binDir() + "/vantorel", {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return !processesMentioning(profile).isEmpty(); }, 30000))
            << "Chromium never started with the program's profile";
        // Let the program reach its window with both browsers ready.
        waitUntil([] { return false; }, 1500);
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_TRUE(waitUntil([&] { return processesMentioning(profile).isEmpty(); }, 20000))
            << "signal " << signal << " left " << processesMentioning(profile).size() << " Chromium processes";
    }
}

TEST(ProgramLifetime, TheCollectorEndsItsChromiumWhenItFinishes) {
    QTemporaryDir cwd;
    const QString profile = cwd.filePath("cache");
    QProcess collector;
    collector.setWorkingDirectory(cwd.path());
    collector.setProcessEnvironment(offscreen(cwd.path()));
    // Nothing listens on port 1: the task finds nothing and the run ends.
    QFile endpoints(cwd.filePath("endpoints.ini"));
    ASSERT_TRUE(endpoints.open(QIODevice::WriteOnly));
    endpoints.write("[endpoints]\ntianditu=http://127.0.0.1:1\n");
    endpoints.close();
    collector.start(binDir() + "/vantorel-collect",
                    {"--provider", "tianditu", "--city", "杭州市", "--keyword", "餐饮", "--endpoints",
                     endpoints.fileName(), "--tick-scale", "0.02", "--output", cwd.filePath("out.csv")});
    ASSERT_TRUE(collector.waitForFinished(60000));
    // Its service is unreachable: a run nobody answered ends with 5.
    EXPECT_EQ(collector.exitCode(), 5) << collector.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(profile).isEmpty(); }, 10000));
}
