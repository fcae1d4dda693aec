// The run report through vantorel-collect: every task's outcome in the
// report file, the summary and the exit status, a run that no service
// answered reported as the failure it is, a stopped run's unfinished tasks,
// and the progress line on a terminal.
#include "tests/app/CollectorRunner.h"

#include <QMap>
#include <csignal>

using namespace vantorel::test;

namespace {

// Builds n listings named prefix plus index, with phone numbers that also step by index. For
// example, shops("店", 3) gives 店0, 店1 and 店2 with 13800001000, 13800001001 and 13800001002. The
// fields after the phone are the same for every listing.
QList<FakePoi> shops(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("1380000%1").arg(1000 + i), "路", 120, 30});
    return out;
}

// The report's rows by city: outcome and detail.
QMap<QString, QStringList> reportByCity(const QString& path) {
    QMap<QString, QStringList> out;
    const QList<QStringList> rows = readCsv(path);
    // mid(1) skips the header row. The loop stops at the first row whose first column is "key", so
    // key rows never count as cities. Each kept value holds columns 9, 10 and 8 in that order, so
    // value(0) is the outcome, value(1) the detail and value(2) the accepted count.
    for (const QStringList& row : rows.mid(1)) {
        if (row.value(0) == "key")
            break;  // the keys' table follows the tasks
        // Rows without a city are skipped. A later row for the same city replaces an earlier one.
        if (!row.value(1).isEmpty())
            out[row.value(1)] = QStringList{row.value(9), row.value(10), row.value(8)};
    }
    return out;
}

} // namespace

TEST(RunReport, ABadKeyIsAFailureWithTheServicesOwnWords) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("店", 3));
    Collector collector(services);
    const QString report = QDir(collector.dir()).filePath("report.csv");
    const CollectorRun run = collector.run({"--provider", "tencent", "--city", "一号市", "--city", "二号市", "--keyword",
                                            "餐饮", "--tencent-key", "WRONG-KEYXX-00000-11111-22222-33333", "--report", report});
    // The run's only key is refused: the run stops early; the task it was on
    // is refused with the service's words, the other never started.
    EXPECT_EQ(run.exitCode, 6) << run.stderrText.toStdString();
    // Exit 6 marks a run that stopped by itself. Its stderr must carry the service's own code and
    // message.
    EXPECT_TRUE(run.stderrText.contains("311 key格式错误")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.fileWritten) << "an empty result still gives a file with its header";
    // No task accepted anything, so the output holds only its header.
    EXPECT_TRUE(run.rows.isEmpty());
    const QMap<QString, QStringList> byCity = reportByCity(report);
    // Both cities appear even though the second task never ran, so the report lists every planned
    // task and not only those that were tried.
    ASSERT_EQ(byCity.size(), 2);
    EXPECT_EQ(byCity.value("一号市").value(0), "refused");
    // The detail names the key by its last four characters (3333 of the key ending in 33333), then
    // gives the service's code and message in parentheses.
    EXPECT_EQ(byCity.value("一号市").value(1), "尾号3333（311 key格式错误）");
    EXPECT_EQ(byCity.value("二号市").value(0), "not started");
}

TEST(RunReport, FailingAndHangingPlacesAreReportedAsFailedTheRestAsFinished) {
    FakeMapServices services;
    for (const char* city : {"一号市", "二号市", "三号市"})
        services.setPois(city, "餐饮", shops(city, 3));
    // A fault at index 0 for 二号市 makes that city's first Tianditu answer an HTTP 500.
    services.setTianFault(0, FakeFault::Http500, "二号市");
    services.setTianFault(0, FakeFault::Hang, "三号市");
    services.setHangMs(12000);  // past the 10 s read time-out
    Collector collector(services);
    const QString report = QDir(collector.dir()).filePath("report.csv");
    const CollectorRun run =
        collector.run({"--provider", "tianditu", "--city", "一号市", "--city", "二号市", "--city", "三号市",
                       "--city", "四号市", "--keyword", "餐饮", "--report", report});
    // Failed tasks make a failed run, and the ending says how many and why.
    EXPECT_EQ(run.exitCode, 5) << run.stderrText.toStdString();
    // The ending counts only the 3 rows from 一号市 and reports 2 failed tasks out of 4. The match
    // covers the reason up to "HTTP 500"; any text after it is not checked.
    EXPECT_TRUE(run.stderrText.contains("采集完成，共3条；4个任务中2个失败：服务器出错（HTTP 500）")) << run.stderrText.toStdString();
    const QMap<QString, QStringList> byCity = reportByCity(report);
    EXPECT_EQ(byCity.value("一号市").value(0), "finished");
    EXPECT_EQ(byCity.value("一号市").value(2), "3") << "accepted";
    EXPECT_EQ(byCity.value("二号市").value(0), "network failure");
    EXPECT_EQ(byCity.value("二号市").value(1), "HTTP 500");
    // The hang runs past the read time-out, so it counts as a network failure just like the 500.
    EXPECT_EQ(byCity.value("三号市").value(0), "network failure");
    // 四号市 has no listings, so its empty answer ends as "no results", not as a failure. The
    // summary's counts (1 + 1 + 2) add up to the 4 tasks.
    EXPECT_EQ(byCity.value("四号市").value(0), "no results");
    EXPECT_TRUE(run.stderrText.contains("tasks: 1 finished, 1 no results, 2 network failure"))
        << run.stderrText.toStdString();
}

TEST(RunReport, ARunStoppedBySigtermWritesWhatItHasAndMarksTheRest) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("店", 4));
    services.setTianFault(0, FakeFault::Hang, "二号市");
    // The hang lasts 60 s, so the 二号市 task is still waiting when the signal arrives.
    services.setHangMs(60000);
    Collector collector(services);
    const QString report = QDir(collector.dir()).filePath("report.csv");
    QProcess p;
    collector.start(p, {"--provider", "tianditu", "--city", "一号市", "--city", "二号市", "--city", "三号市",
                        "--keyword", "餐饮", "--report", report});
    // Waiting until Tianditu has been asked about 二号市 means 一号市 has finished and 二号市 is in flight.
    // A signal sent earlier would land on a different task and break the expected outcomes.
    ASSERT_TRUE(waitUntil([&] { return services.requestLog().join('\n').contains("tianditu 二号市"); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    // Gives the collector up to 30 s after SIGTERM to write its output and report.
    ASSERT_TRUE(p.waitForFinished(30000));
    const CollectorRun run = collector.finished(p);
    // A run stopped by SIGTERM exits with 130, yet the 4 rows from 一号市 are still written.
    EXPECT_EQ(run.exitCode, 130) << run.stderrText.toStdString();
    EXPECT_EQ(run.rows.size(), 4);
    const QMap<QString, QStringList> byCity = reportByCity(report);
    EXPECT_EQ(byCity.value("一号市").value(0), "finished");
    EXPECT_EQ(byCity.value("二号市").value(0), "stopped");
    EXPECT_EQ(byCity.value("三号市").value(0), "not started");
}

TEST(RunReport, TheProgressLineIsRewrittenInPlaceOnATerminal) {
    FakeMapServices services;
    for (const char* city : {"一号市", "二号市", "三号市"})
        services.setPois(city, "餐饮", shops(city, 2));
    Collector collector(services);
    // The command below runs the binary directly, not through collector.run, so the fake endpoints
    // file must be passed by hand.
    const QString endpoints = services.writeEndpointsFile(collector.dir());
    // script(1) gives the collector a pseudo-terminal as its standard error.
    const QString command = QStringLiteral("%1/vantorel-collect --provider tianditu --city 一号市 --city 二号市 "
                                           "--city 三号市 --keyword 餐饮 --endpoints %2 --tick-scale 0.05 "
                                           "--output %3/out.csv")
                                .arg(binDir(), endpoints, collector.dir());
    QProcess p;
    p.setWorkingDirectory(collector.dir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points APPDATA into the test's directory, the same way runCheck does.
    env.insert("APPDATA", QDir(collector.dir()).filePath("appdata"));
    // The offscreen platform lets Qt start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // script runs the command quietly (-q), flushes as it goes (-f), returns the command's exit
    // status (-e), and sends its typescript to /dev/null. The terminal's output arrives on
    // script's standard output, which is why the test reads stdout.
    p.start("script", {"-qfec", command, "/dev/null"});
    ASSERT_TRUE(p.waitForFinished(120000));
    // This relies on -e: without it, script's own status would hide the collector's.
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype line = out.indexOf("task 1 of 3");
    ASSERT_GE(line, 0) << out.toStdString();
    // Takes the text from the first progress line up to the "tasks:" summary.
    const QString progress = out.mid(line, out.indexOf("tasks:") - line);
    // A carriage return before "task 3 of 3" shows the line was overwritten in place.
    EXPECT_TRUE(progress.contains("\rtask 3 of 3")) << "the line is rewritten, not repeated: " << out.toStdString();
    // The terminal turns each "\n" into "\r\n", so "\r\ntask" would mean each task printed a fresh
    // line.
    EXPECT_FALSE(progress.contains("\r\ntask")) << out.toStdString();
    EXPECT_TRUE(progress.trimmed().size() < progress.size() && progress.endsWith('\n'))
        << "the progress line ends with a line break";
}
