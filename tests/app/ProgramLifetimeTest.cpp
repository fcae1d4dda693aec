// The programs start Chromium only for a run that drives pages, and leave
// none behind: not after a normal end, not when they are terminated, not
// when they are killed outright.
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The window opens without a browser: Chromium starts only when a run of a
// page service starts. The program still ends cleanly however it is ended.
TEST(ProgramLifetime, TheWindowProgramStartsNoChromiumUntilARunNeedsOne) {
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
        // Give the program time to reach its window.
        waitUntil([] { return false; }, 1500);
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(processesMentioning(profile).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(profile)) << "Chromium was started with the window";
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(20000));
    }
}

// A page service's collector takes its Chromium along however it ends.
TEST(ProgramLifetime, ThePageCollectorTakesItsChromiumAlongHoweverItEnds) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        QTemporaryDir cwd;
        const QString profile = cwd.filePath("cache");
        QFile endpoints(cwd.filePath("endpoints.ini"));
        ASSERT_TRUE(endpoints.open(QIODevice::WriteOnly));
        endpoints.write("[endpoints]\ntuba=http://127.0.0.1:1\n");
        endpoints.close();
        QProcess collector;
        collector.setWorkingDirectory(cwd.path());
        collector.setProcessEnvironment(offscreen(cwd.path()));
        collector.start(binDir() + "/vantorel-collect",
                        {"--provider", "tuba", "--city", "杭州市", "--keyword", "餐饮", "--no-county-level",
                         "--endpoints", endpoints.fileName(), "--output", cwd.filePath("out.csv")});
        ASSERT_TRUE(waitUntil([&] { return !processesMentioning(profile).isEmpty(); }, 30000))
            << "Chromium never started with the collector's profile";
        ::kill(pid_t(collector.processId()), signal);
        ASSERT_TRUE(collector.waitForFinished(20000));
        EXPECT_TRUE(waitUntil([&] { return processesMentioning(profile).isEmpty(); }, 20000))
            << "signal " << signal << " left " << processesMentioning(profile).size() << " Chromium processes";
    }
}

// A service asked over HTTP needs no browser: none is started at all.
TEST(ProgramLifetime, AnHttpServiceCollectorStartsNoChromium) {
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
    EXPECT_FALSE(QFileInfo::exists(profile)) << "a Chromium profile was created";
}
