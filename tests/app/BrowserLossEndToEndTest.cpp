// A Chromium that dies under a run that drives pages ends the run with a
// message and a non-zero exit, instead of ticking on against a dead page.
#include "tests/app/CollectorRunner.h"

#include <csignal>

using namespace vantorel::test;

TEST(BrowserLoss, AKilledChromiumEndsAPageDrivenCollectorRun) {
    FakeMapServices services;
    QList<FakePoi> many;
    for (int i = 0; i < 60; ++i)
        many.append({QStringLiteral("店%1").arg(i), "13800001111", "路", 120, 30});
    services.setPois("杭州市", "餐饮", many);
    Collector collector(services);

    QProcess run;
    collector.start(run, {"--provider", "tuba", "--city", "杭州市", "--keyword", "餐饮", "--no-county-level"},
                    "out.csv", "0.5");
    const QString profile = QDir(collector.dir()).filePath("cache");
    ASSERT_TRUE(waitUntil([&] { return services.requestLog().join('\n').contains("tuba"); }, 60000))
        << "the search page was never asked for";
    const QList<int> chromium = processesMentioning(profile);
    ASSERT_FALSE(chromium.isEmpty());
    for (int pid : chromium)
        ::kill(pid, SIGKILL);

    ASSERT_TRUE(run.waitForFinished(60000)) << "the collector went on without its browser";
    const CollectorRun result = collector.finished(run);
    EXPECT_EQ(result.exitCode, 3) << result.stderrText.toStdString();
    EXPECT_TRUE(result.stderrText.contains("浏览器")) << result.stderrText.toStdString();
    // What was accepted before is written all the same, and said to be partial.
    EXPECT_TRUE(result.fileWritten);
    EXPECT_TRUE(result.stderrText.contains("partial result")) << result.stderrText.toStdString();
}
