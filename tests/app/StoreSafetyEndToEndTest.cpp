// What the collector does to keep what it collected: one program per store,
// no record thrown away unexported, and a killed run that --export-only and
// --resume recover without losing a record.
#include "tests/app/CollectorRunner.h"

#include <QSet>
#include <csignal>

using namespace vantorel::test;

namespace {

// Builds n listings titled prefix plus index (店0, 店1, …), each with its own phone, so every title
// is unique within a prefix and the title sets below can tell listings apart.
QList<FakePoi> shops(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("1380000%1").arg(1000 + i), "路", 120, 30});
    return out;
}

// Column 1 of each CSV row is the title; the set drops duplicates, so row counts are checked
// separately.
QSet<QString> titles(const CollectorRun& run) {
    QSet<QString> out;
    for (const QStringList& row : run.rows)
        out << row.value(1);
    return out;
}

} // namespace

TEST(StoreSafety, ASecondCollectorInTheSameFolderIsRefusedAndTheFirstGoesOn) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("店", 3));
    // The first request hangs for 3 s, which keeps the first run alive and holding the store while
    // the second one starts.
    services.setTianFault(0, FakeFault::Hang);
    services.setHangMs(3000);
    Collector collector(services);

    QProcess first;
    collector.start(first, {"--provider", "tianditu", "--city", "一号市", "--keyword", "餐饮"}, "first.csv");
    // Waiting for a logged request ensures the first process has opened the store before the
    // second tries.
    ASSERT_TRUE(waitUntil([&] { return !services.requestLog().isEmpty(); }, 30000)) << "the first run never asked";
    const CollectorRun second =
        collector.run({"--provider", "tianditu", "--city", "二号市", "--keyword", "餐饮", "--fresh"}, "second.csv");
    // Exit 4 is the refusal; even with --fresh the second run names the folder and the holder's
    // process id and writes no CSV.
    EXPECT_EQ(second.exitCode, 4);
    EXPECT_TRUE(second.stderrText.contains(QDir::toNativeSeparators(collector.dir())))
        << second.stderrText.toStdString();
    EXPECT_TRUE(second.stderrText.contains(QString::number(first.processId())));
    EXPECT_FALSE(second.fileWritten);

    ASSERT_TRUE(first.waitForFinished(60000));
    const CollectorRun firstRun = collector.finished(first, "first.csv");
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.stderrText.toStdString();
    EXPECT_EQ(firstRun.rows.size(), 3);
}

TEST(StoreSafety, AKilledRunIsRecoveredByExportOnlyAndResumeWithoutLoss) {
    FakeMapServices services;
    const QStringList cities = {"一号市", "二号市", "三号市", "四号市"};
    for (const QString& city : cities)
        services.setPois(city, "餐饮", shops(city, 4));
    // The third city hangs: the run is killed while it waits for it.
    services.setTianFault(0, FakeFault::Hang, "三号市");
    services.setHangMs(60000);
    Collector collector(services);
    QStringList args = {"--provider", "tianditu", "--keyword", "餐饮"};
    for (const QString& city : cities)
        args << "--city" << city;

    QProcess killed;
    collector.start(killed, args);
    // Cities are asked in order, so once 三号市 is requested the first two are stored: 2 × 4 = 8
    // records.
    ASSERT_TRUE(waitUntil([&] { return services.requestLog().join('\n').contains("tianditu 三号市"); }, 60000));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));

    // A new run would clear the store: it is refused and says what to do.
    const CollectorRun refused = collector.run(args);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.stderrText.contains("--export-only")) << refused.stderrText.toStdString();
    EXPECT_TRUE(refused.stderrText.contains("8 records")) << refused.stderrText.toStdString();

    const CollectorRun exported = collector.run({"--export-only"}, "part.csv");
    ASSERT_EQ(exported.exitCode, 0) << exported.stderrText.toStdString();
    EXPECT_EQ(exported.rows.size(), 8);

    // Clearing the fault lets the resumed run finish 三号市 and 四号市.
    services.setTianFault(0, FakeFault::None, "三号市");
    const CollectorRun resumed = collector.run({"--resume"}, "all.csv");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.stderrText.toStdString();
    QSet<QString> expected;
    for (const QString& city : cities)
        for (int i = 0; i < 4; ++i)
            expected << city + QString::number(i);
    EXPECT_EQ(titles(resumed), expected);
    // Four cities of four give 16; matching set and count show the eight kept records were not
    // fetched again.
    EXPECT_EQ(resumed.rows.size(), 16) << "nothing collected twice";
}
