// The collector when things are slow or cut short, end to end in real
// Chromium against the fake services. Every delay and the moment of every
// kill come from the fakes (their answers' delays, the requests they have
// seen), never from the machine's load.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeMapServices.h"

#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

QList<FakePoi> listings(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("0571-8%1").arg(3000000 + i),
                    QStringLiteral("%1路%2号").arg(prefix).arg(i), 120, 30});
    return out;
}

// Sets listings for every city with the keyword 餐饮 and returns what must
// come out.
QMap<QString, Expected> addListings(FakeMapServices& services, const QMap<QString, int>& countByCity) {
    QMap<QString, Expected> expected;
    for (auto it = countByCity.cbegin(); it != countByCity.cend(); ++it) {
        const QList<FakePoi> pois = listings(it.key().left(2), it.value());
        services.setPois(it.key(), "餐饮", pois);
        for (const FakePoi& poi : pois)
            expected.insert(poi.name, {poi, it.key(), "餐饮"});
    }
    return expected;
}

QStringList cityArgs(const QStringList& cities) {
    QStringList args;
    for (const QString& city : cities)
        args << "--city" << city;
    return args;
}

} // namespace

// Every data answer of the page service comes 3 s late, at the normal tick
// speed: both lanes wait for their answers and every listing arrives.
TEST(Robustness, TwoLaneServicesDeliverEverythingWhenEveryAnswerIsThreeSecondsLate) {
    struct Case {
        const char* provider;
        const char* endpointKey;
        const char* source;
    };
    for (const Case& c : {Case{"sogou", "sogou", "搜狗"}, Case{"360", "qihoo360", "360"}}) {
        SCOPED_TRACE(c.provider);
        FakeMapServices services;
        services.site(c.endpointKey)->setDataDelayMs(3000);
        const QMap<QString, Expected> expected = addListings(services, {{"东岭市", 12}, {"西川市", 7}});
        Collector collector(services);
        const CollectorRun run = collector.run(QStringList{"--provider", c.provider, "--keyword", "餐饮"} +
                                                   cityArgs({"东岭市", "西川市"}),
                                               "out.csv", "1");
        ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
        expectEachListingOnce(run, expected, c.source);
    }
}

// The second lane's page takes longer to load than its stall detector's
// limits: the lane waits for it rather than injecting into it and losing
// its task.
TEST(Robustness, ASecondLanePageThatLoadsSlowlyKeepsItsTask) {
    FakeMapServices services;
    FakePageSite* site = services.site("sogou");
    const QMap<QString, Expected> expected = addListings(services, {{"东岭市", 23}, {"西川市", 8}});
    Collector collector(services);
    QProcess p;
    collector.start(p,
                    QStringList{"--provider", "sogou", "--keyword", "餐饮"} + cityArgs({"东岭市", "西川市"}),
                    "out.csv", "1");
    // The main lane has its page; the next loads (the second lane's first)
    // take longer than twelve ticks.
    ASSERT_TRUE(waitUntil([&] { return !services.requestLog().isEmpty(); }, 60000));
    site->setSlowPageLoads(1, 14000);
    ASSERT_TRUE(p.waitForFinished(240000));
    const CollectorRun run = collector.finished(p);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    expectEachListingOnce(run, expected, "搜狗");
}

// Killed in the middle of the second lane's task, then resumed: the tasks of
// both lanes are done again, and nothing is stored twice. Table: the two
// two-lane services.
TEST(Robustness, AKillDuringTheSecondLanesTaskIsMadeGoodByResume) {
    struct Case {
        const char* provider;
        const char* logName;
        const char* source;
        const char* tickScale;
    };
    for (const Case& c : {Case{"sogou", "sogou", "搜狗", "0.5"}, Case{"360", "qihoo360", "360", "0.3"}}) {
        SCOPED_TRACE(c.provider);
        FakeMapServices services;
        // The first task is the main lane's, the second the second lane's.
        const QMap<QString, Expected> expected =
            addListings(services, {{"东岭市", 9}, {"西川市", 45}, {"南屿市", 12}});
        Collector collector(services);
        const QStringList args = QStringList{"--provider", c.provider, "--keyword", "餐饮"} +
                                 cityArgs({"东岭市", "西川市", "南屿市"});
        QProcess killed;
        collector.start(killed, args, "out.csv", c.tickScale);
        // Killed once the second lane has asked for its task's second page.
        const QString secondPage = QStringLiteral("%1 西川市|餐饮|1").arg(c.logName);
        ASSERT_TRUE(waitUntil([&] { return services.requestLog().contains(secondPage); }, 120000))
            << services.requestLog().join('\n').toStdString();
        ::kill(pid_t(killed.processId()), SIGKILL);
        ASSERT_TRUE(killed.waitForFinished(10000));

        const CollectorRun resumed = collector.run({"--resume"}, "all.csv", c.tickScale);
        ASSERT_EQ(resumed.exitCode, 0) << resumed.stderrText.toStdString();
        expectEachListingOnce(resumed, expected, c.source);
    }
}

// SIGHUP (a closed terminal) stops the run as SIGINT does: what was
// accepted is written, and the file says it is partial.
TEST(Robustness, SighupWritesThePartialResult) {
    FakeMapServices services;
    addListings(services, {{"一号市", 4}});
    services.setTianFault(0, FakeFault::Hang, "二号市");
    services.setHangMs(60000);
    Collector collector(services);
    QProcess p;
    collector.start(p, QStringList{"--provider", "tianditu", "--keyword", "餐饮"} +
                           cityArgs({"一号市", "二号市"}));
    ASSERT_TRUE(
        waitUntil([&] { return services.requestLog().join('\n').contains("tianditu 二号市"); }, 60000));
    ::kill(pid_t(p.processId()), SIGHUP);
    ASSERT_TRUE(p.waitForFinished(30000));
    const CollectorRun run = collector.finished(p);
    EXPECT_EQ(run.exitCode, 130) << run.stderrText.toStdString();
    EXPECT_EQ(run.rows.size(), 4);
    EXPECT_TRUE(run.stderrText.contains("partial result")) << run.stderrText.toStdString();
}

// Its messages going into a pipe that was closed (`| head -c 1`) do not
// kill the collector: the run goes to its end and writes its file.
TEST(Robustness, AClosedPipeIsNoDeath) {
    FakeMapServices services;
    const QStringList cities = {"一号市", "二号市", "三号市", "四号市"};
    QMap<QString, int> counts;
    for (const QString& city : cities)
        counts.insert(city, 3);
    addListings(services, counts);
    Collector collector(services);
    // The collector's own command line, run by a shell into a closed pipe.
    QProcess probe;
    collector.start(probe, {"--export-only"}, "ignored.csv");
    probe.waitForFinished(60000);
    QStringList command = {probe.program()};
    command << "--provider"
            << "tianditu"
            << "--keyword"
            << "餐饮" << cityArgs(cities);
    command << probe.arguments().mid(probe.arguments().indexOf("--endpoints"));
    command.replace(command.indexOf(QDir(collector.dir()).filePath("ignored.csv")),
                    QDir(collector.dir()).filePath("out.csv"));
    QString quoted;
    for (const QString& part : command)
        quoted += " '" + part + "'";
    QProcess shell;
    shell.setWorkingDirectory(collector.dir());
    shell.setProcessEnvironment(probe.processEnvironment());
    shell.start("bash", {"-c", "exec 3>&1; (" + quoted.mid(1) +
                                   " --fresh; echo $? >&3) 2>&1 >/dev/null | head -c 1 >/dev/null"});
    ASSERT_TRUE(shell.waitForFinished(120000));
    const QString status = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    EXPECT_EQ(status, "0") << "killed by the closed pipe (141) or failed";
    const QList<QStringList> rows = readCsv(QDir(collector.dir()).filePath("out.csv"));
    EXPECT_EQ(rows.size(), 1 + 12);
}

// --resume of a Tencent run without its key is refused before anything
// starts, and the interrupted run is still there for a --resume with it.
TEST(Robustness, ResumeWithoutTheKeyIsRefusedAndTheRunKept) {
    FakeMapServices services;
    const QMap<QString, Expected> expected =
        addListings(services, {{"一号市", 3}, {"二号市", 3}, {"三号市", 3}});
    services.setTencentFault(1, FakeFault::Hang, "二号市");
    services.setHangMs(60000);
    Collector collector(services);
    QProcess p;
    collector.start(p, QStringList{"--provider", "tencent", "--tencent-key",
                                   FakeMapServices::validTencentKey(), "--keyword", "餐饮"} +
                           cityArgs({"一号市", "二号市", "三号市"}));
    ASSERT_TRUE(waitUntil([&] { return services.requestLog().join('\n').contains("二号市"); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(collector.finished(p).exitCode, 130);
    const int requestsBefore = services.requestLog().size();

    const CollectorRun refused = collector.run({"--resume"}, "refused.csv");
    EXPECT_EQ(refused.exitCode, 2) << refused.stderrText.toStdString();
    EXPECT_TRUE(refused.stderrText.contains("key")) << refused.stderrText.toStdString();
    EXPECT_FALSE(refused.fileWritten);
    EXPECT_EQ(services.requestLog().size(), requestsBefore) << "a task was started";

    services.setTencentFault(1, FakeFault::None, "二号市");
    const CollectorRun resumed =
        collector.run({"--resume", "--tencent-key", FakeMapServices::validTencentKey()}, "all.csv");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.stderrText.toStdString();
    expectEachListingOnce(resumed, expected, "腾讯");
}

// A report that cannot be written is found before anything starts. Table:
// a missing folder, and a folder where the file should be.
TEST(Robustness, AnUnwritableReportPathIsRefusedBeforeTheRun) {
    FakeMapServices services;
    addListings(services, {{"一号市", 2}});
    Collector collector(services);
    QDir(collector.dir()).mkpath("taken.csv");
    for (const QString& report : {QDir(collector.dir()).filePath("missing/report.csv"),
                                  QDir(collector.dir()).filePath("taken.csv")}) {
        const CollectorRun run = collector.run(
            {"--provider", "tianditu", "--city", "一号市", "--keyword", "餐饮", "--report", report});
        EXPECT_EQ(run.exitCode, 2) << run.stderrText.toStdString();
        EXPECT_TRUE(run.stderrText.contains("--report")) << run.stderrText.toStdString();
        EXPECT_FALSE(run.fileWritten);
    }
    EXPECT_TRUE(services.requestLog().isEmpty()) << "a run started";
}
