// How runs end when something is not right, end to end in real Chromium
// against the fake services: an empty search ends as "no results", a changed
// page and a refused key stop the run by themselves with exit 6 and say why,
// a run with a failed task says how many failed and exits 5, and --check
// gives each verdict.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeMapServices.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// Builds n listings with name, phone, address and coordinates. For example, prefix 一号 at i = 0
// gives 一号0, 0571-82000000 and 一号路0号. The coordinates and the last flag are the same for every
// listing.
QList<FakePoi> shops(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("0571-8%1").arg(2000000 + i),
                    QStringLiteral("%1路%2号").arg(prefix).arg(i), 120.1, 30.2, true});
    return out;
}

// The report's rows (without its header) by column name.
QList<QMap<QString, QString>> reportRows(const QString& path) {
    // Keys each cell by the header's column name. A row shorter than the header gets empty values
    // through value(i), and cells past the header are dropped. A missing or empty file gives an
    // empty list.
    const QList<QStringList> rows = readCsv(path);
    QList<QMap<QString, QString>> out;
    for (const QStringList& row : rows.mid(1)) {
        QMap<QString, QString> named;
        for (int i = 0; i < rows.value(0).size(); ++i)
            named.insert(rows[0][i], row.value(i));
        out << named;
    }
    return out;
}

// Counts rows whose outcome matches exactly. A row without an outcome column counts as an empty
// outcome.
int count(const QList<QMap<QString, QString>>& rows, const QString& outcome) {
    int n = 0;
    for (const auto& r : rows)
        n += r.value("outcome") == outcome ? 1 : 0;
    return n;
}

// exitCode stays -1 when the process does not exit normally. lines is keyed by each line's first
// field.
struct CheckRun {
    int exitCode = -1;
    QString out, err;
    QMap<QString, QStringList> lines; // service -> its four fields
};

// Runs the binary with --check placed before the given arguments, in dir, with the same APPDATA
// and offscreen settings as the other runs. Each non-empty stdout line must have four
// tab-separated fields, the fourth a number. A later line for the same service replaces an earlier
// one.
CheckRun runCheck(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", QDir(dir).filePath("appdata"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(binDir() + "/vantorel-collect", QStringList{"--check"} + args);
    p.waitForFinished(180000);
    CheckRun r;
    // A crash gives -1, so it cannot pass for a real exit status such as 0 or 6.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        EXPECT_EQ(fields.size(), 4) << line.toStdString();
        bool number = false;
        fields.value(3).toDouble(&number);
        EXPECT_TRUE(number) << line.toStdString();
        r.lines.insert(fields.value(0), fields);
    }
    return r;
}

} // namespace

TEST(SayWhatFailed, AnEmptySearchEndsAsNoResultsAndEveryTaskCountsItsRequests) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("一号", 3));
    Collector collector(services);
    const CollectorRun run = collector.run({"--provider", "360", "--city", "一号市", "--city", "二号市",
                                            "--keyword", "餐饮", "--report", "report.csv"},
                                           "out.csv", "0.3");
    // 二号市 has no listings, yet the run still exits 0: an empty search is not a failure.
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_EQ(run.rows.size(), 3);
    const auto rows = reportRows(collector.dir() + "/report.csv");
    // There is one report row per city, and only 一号市's 3 listings reach the output.
    ASSERT_EQ(rows.size(), 2) << run.stderrText.toStdString();
    for (const auto& r : rows) {
        EXPECT_EQ(r.value("outcome"), r.value("city") == "一号市" ? "finished" : "no results")
            << r.value("city").toStdString();
        // Even the empty task must record at least one request.
        EXPECT_GE(r.value("requests").toInt(), 1) << r.value("city").toStdString();
    }
    EXPECT_TRUE(run.stderrText.contains("已完成（共3条）")) << run.stderrText.toStdString();
}

TEST(SayWhatFailed, AChangedPageStopsTheRunAfterThreeTasksWithExit6AndNamesTheStep) {
    FakeMapServices services;
    QStringList args{"--provider", "360", "--keyword", "餐饮", "--report", "report.csv"};
    // Eight cities, each with 2 listings, so only the page change can end the run early.
    for (int i = 1; i <= 8; ++i) {
        services.setPois(QStringLiteral("%1号市").arg(i), "餐饮", shops("店", 2));
        args << "--city" << QStringLiteral("%1号市").arg(i);
    }
    // The changed 360 page lacks its search box, so each task fails at the search step.
    services.site("qihoo360")->setChanged(true);
    Collector collector(services);
    const CollectorRun run = collector.run(args, "out.csv", "0.3");
    EXPECT_EQ(run.exitCode, 6) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("页面已改变")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("搜索：找不到搜索框 #keywordTxt")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.fileWritten) << "what the run had is still written";
    // The trailing space matches only 360 requests, and none may reach the fake search service.
    EXPECT_TRUE(services.requestLog().filter("qihoo360 ").isEmpty());
    const auto rows = reportRows(collector.dir() + "/report.csv");
    // The bounds are ≥ rather than exact: at least three tasks must end as "page changed" and at
    // least one must be left unstarted.
    EXPECT_GE(count(rows, "page changed"), 3);
    EXPECT_GE(count(rows, "not started"), 1) << "the run did not work through every city";
    // Every "page changed" row must name the step and the missing element.
    for (const auto& r : rows) {
        if (r.value("outcome") == "page changed") {
            EXPECT_EQ(r.value("detail"), "搜索：找不到搜索框 #keywordTxt");
        }
    }
}

TEST(SayWhatFailed, ARefusedKeyStopsAtTheFirstAnswer) {
    FakeMapServices services;
    Collector collector(services);
    const CollectorRun run =
        collector.run({"--provider", "tencent", "--tencent-key", "WRONG-KEYXX-00000-11111-22222-33333", "--city", "一号市",
                       "--city", "二号市", "--city", "三号市", "--keyword", "餐饮", "--keyword", "酒店"});
    EXPECT_EQ(run.exitCode, 6) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("腾讯地图拒绝了Key（key格式错误），请在参数设置中检查"))
        << run.stderrText.toStdString();
    // Three cities times two keywords make six tasks, but only one Tencent request may be made:
    // the run stops at the first refusal.
    EXPECT_EQ(services.requestLog().filter("tencent ").size(), 1)
        << services.requestLog().join('\n').toStdString();
}

TEST(SayWhatFailed, AFailedTaskMakesTheEndingSaySoAndTheExitStatusNonZero) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("一号", 3));
    services.setPois("二号市", "餐饮", shops("二号", 3));
    // Tianditu's answer cut in half is an unreadable answer, never "no results".
    services.setTianFault(0, FakeFault::MalformedJson, "二号市");
    Collector collector(services);
    const CollectorRun run = collector.run({"--provider", "tianditu", "--city", "一号市", "--city", "二号市",
                                            "--keyword", "餐饮", "--report", "report.csv"});
    // Exit 5 marks a run with failed tasks, as against 6 for a run that stopped itself.
    EXPECT_EQ(run.exitCode, 5) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("采集完成，共3条；2个任务中1个失败：无法解析的应答"))
        << run.stderrText.toStdString();
    // The 3 rows from 一号市 are still written.
    EXPECT_EQ(run.rows.size(), 3) << "the output is written all the same";
    const auto rows = reportRows(collector.dir() + "/report.csv");
    ASSERT_EQ(rows.size(), 2);
    // rows[1] relies on the report keeping task order, with 二号市 second.
    EXPECT_EQ(rows[1].value("outcome"), "network failure");
    EXPECT_EQ(rows[1].value("detail"), "无法解析的应答");
}

TEST(SayWhatFailed, TheHealthCheckGivesEachVerdict) {
    FakeMapServices services;
    QTemporaryDir dir;
    // runCheck points APPDATA at this directory, so it must exist before the check runs.
    QDir(dir.path()).mkpath("appdata");
    QFile::copy(binDir() + "/jqlite", dir.filePath("jqlite"));
    const QString endpoints = services.writeEndpointsFile(dir.path());
    const QStringList common{"--endpoints",  endpoints, "--tick-scale",    "0.3",
                             "--check-city", "北京市",  "--check-keyword", "餐饮"};

    // Nothing for 北京市 yet: Tianditu and Tuba answer with nothing, the
    // changed 360 page lacks its search box, the key is refused.
    services.site("qihoo360")->setChanged(true);
    CheckRun a = runCheck(dir.path(), common + QStringList{"--provider", "tianditu", "--provider", "tuba",
                                                           "--provider", "360", "--provider", "tencent",
                                                           "--tencent-key", "WRONG-KEYXX-00000-11111-22222-33333"});
    // One changed page or refused key is enough to give 6, even though the other two services only
    // found nothing.
    EXPECT_EQ(a.exitCode, 6) << a.err.toStdString();
    EXPECT_EQ(a.lines.value("tianditu").value(1), "no-results") << a.out.toStdString();
    EXPECT_EQ(a.lines.value("tuba").value(1), "no-results") << a.out.toStdString();
    EXPECT_EQ(a.lines.value("360").value(1), "changed") << a.out.toStdString();
    EXPECT_EQ(a.lines.value("360").value(2), "搜索：找不到搜索框 #keywordTxt");
    EXPECT_EQ(a.lines.value("tencent").value(1), "refused") << a.out.toStdString();
    EXPECT_EQ(a.lines.value("tencent").value(2), "尾号3333（311 key格式错误）");

    // With listings Tianditu is ok; a Tencent host where nothing listens is
    // unreachable.
    services.setPois("北京市", "餐饮", shops("北京", 2));
    QFile file(endpoints);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int at = text.indexOf("tencent=");
    text = text.left(at) + "tencent=http://127.0.0.1:9\n" + text.mid(text.indexOf('\n', at) + 1);
    const QString unreachable = dir.filePath("unreachable.ini");
    QFile out(unreachable);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    QStringList withUnreachable = common;
    // Index 1 of common is the value after --endpoints, so only the endpoints file changes.
    withUnreachable[1] = unreachable;
    CheckRun b =
        runCheck(dir.path(), withUnreachable + QStringList{"--provider", "tianditu", "--provider", "tencent",
                                                           "--tencent-key", "TESTK-EY012-34567-89ABC-DEFGH-JKLMN"});
    // Tianditu is ok now, but an unreachable Tencent still makes the check exit 6.
    EXPECT_EQ(b.exitCode, 6) << b.err.toStdString();
    EXPECT_EQ(b.lines.value("tianditu").value(1), "ok") << b.out.toStdString();
    EXPECT_EQ(b.lines.value("tencent").value(1), "unreachable") << b.out.toStdString();

    // Every service ok or without results: exit 0.
    CheckRun c = runCheck(dir.path(), common + QStringList{"--provider", "tianditu"});
    // This run uses the original endpoints file, and Tianditu now has listings for 北京市, so the
    // check exits 0.
    EXPECT_EQ(c.exitCode, 0) << c.out.toStdString() << c.err.toStdString();
}
