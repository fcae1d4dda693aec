// Several Tencent keys through vantorel-collect against the fake service with
// per-key quotas: keys that run dry in the middle of a task hand over to the
// next without losing a page, a run whose every key is retired stops with
// exit 6 and is continued the next day without asking a page twice, and no
// key ever appears whole in the store, the report or standard error. Also
// the AMap key from the collector's key file against the fake AMap service.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeGaodeSite.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace vantorel::test;

namespace {

const QString kKey1 = "TEAMA-KEY01-00000-11111-22222-XAAA1";
const QString kKey2 = "TEAMA-KEY02-00000-11111-22222-XBBB2";
const QString kKey3 = "TEAMA-KEY03-00000-11111-22222-XCCC3";

QList<FakePoi> shops(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("0571-8%1").arg(1000000 + i), prefix + "路",
                    120.1, 30.2});
    return out;
}

// Three cities of 45, 50 and 30 listings: pages of 20 make 3, 3 and 2.
QMap<QString, Expected> threeCities(FakeMapServices& services) {
    QMap<QString, Expected> expected;
    const struct {
        const char* city;
        const char* prefix;
        int n;
    } cities[] = {{"一号市", "甲店", 45}, {"二号市", "乙店", 50}, {"三号市", "丙店", 30}};
    for (const auto& c : cities) {
        const QList<FakePoi> pois = shops(QString::fromUtf8(c.prefix), c.n);
        services.setPois(QString::fromUtf8(c.city), "餐饮", pois);
        for (const FakePoi& p : pois)
            expected.insert(p.name, {p, QString::fromUtf8(c.city), "餐饮"});
    }
    return expected;
}

QStringList expectedPages() {
    return {"一号市|餐饮|1", "一号市|餐饮|2", "一号市|餐饮|3", "二号市|餐饮|1",
            "二号市|餐饮|2", "二号市|餐饮|3", "三号市|餐饮|1", "三号市|餐饮|2"};
}

QString writeFile(const Collector& collector, const QString& name, const QByteArray& text) {
    const QString path = QDir(collector.dir()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// No key is whole in any of these texts (the store is searched as bytes, its
// journal included).
void expectNoWholeKey(const QStringList& keys, const QList<QByteArray>& texts, const QString& dir) {
    QList<QByteArray> all = texts;
    for (const QString& name : QDir(dir).entryList({"qmr.db*"}, QDir::Files))
        all << readAll(QDir(dir).filePath(name));
    for (const QString& key : keys)
        for (const QByteArray& text : all) {
            EXPECT_FALSE(text.contains(key.toUtf8())) << "whole key " << key.toStdString();
            // Nor its first part, as a key cut short would show.
            EXPECT_FALSE(text.contains(key.left(23).toUtf8())) << key.toStdString();
        }
}

} // namespace

TEST(TencentKeysEndToEnd, KeysRunningDryInTheMiddleOfATaskHandOverAndEveryListingArrivesOnce) {
    FakeMapServices services;
    const QMap<QString, Expected> expected = threeCities(services);
    services.setTencentKey(kKey1, {.dailyQuota = 2});
    services.setTencentKey(kKey2, {.dailyQuota = 3, .perSecond = 1});
    services.setTencentKey(kKey3, {.dailyQuota = 100});
    Collector collector(services);
    const QString keyFile =
        writeFile(collector, "keys.txt",
                  ("# the team's keys\n" + kKey1 + "\n\n  " + kKey2 + "  \n" + kKey3 + "\n").toUtf8());
    const QString report = QDir(collector.dir()).filePath("report.csv");
    const CollectorRun run =
        collector.run({"--provider", "tencent", "--city", "一号市", "--city", "二号市", "--city", "三号市",
                       "--keyword", "餐饮", "--tencent-key-file", keyFile, "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    expectEachListingOnce(run, expected, "腾讯");
    // Every page was answered exactly once, whichever key asked for it.
    QStringList answered = services.tencentAnswered();
    answered.sort();
    QStringList pages = expectedPages();
    pages.sort();
    EXPECT_EQ(answered, pages);

    // Key 1 answered two pages and was retired for the day at its third
    // request; key 2 (slowed by its per-second limit) and key 3 shared the
    // rest, as the pace allowed. The figures are the requests the service saw.
    EXPECT_TRUE(run.stderrText.contains("key 尾号AAA1: 3 requests, retired: 121 此key每日调用量已达到上限"))
        << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains(
        QStringLiteral("key 尾号CCC3: %1 requests\n").arg(services.tencentRequestsWith(kKey3))))
        << run.stderrText.toStdString();
    const QList<QStringList> rows = readCsv(report);
    const auto keyHeader = std::find(rows.begin(), rows.end(), QStringList{"key", "requests", "retired"});
    ASSERT_NE(keyHeader, rows.end()) << readAll(report).toStdString();
    const QList<QStringList> keyRows(keyHeader + 1, rows.end());
    ASSERT_EQ(keyRows.size(), 3);
    EXPECT_EQ(keyRows[0], (QStringList{"尾号AAA1", "3", "121 此key每日调用量已达到上限"}));
    EXPECT_EQ(keyRows[1].value(0), "尾号BBB2");
    EXPECT_EQ(keyRows[1].value(1).toInt(), services.tencentRequestsWith(kKey2));
    EXPECT_EQ(keyRows[2],
              (QStringList{"尾号CCC3", QString::number(services.tencentRequestsWith(kKey3)), ""}));
    // Every task finished.
    for (const QStringList& r : rows.mid(1, 3))
        EXPECT_EQ(r.value(9), "finished") << r.join(',').toStdString();
    expectNoWholeKey({kKey1, kKey2, kKey3},
                     {run.stderrText.toUtf8(), readAll(report), readAll(run.outputPath)}, collector.dir());
}

TEST(TencentKeysEndToEnd, EveryKeyRetiredStopsWithExit6AndTheNextDayGoesOnWithoutAskingAPageTwice) {
    FakeMapServices services;
    const QMap<QString, Expected> expected = threeCities(services);
    services.setTencentKey(kKey1, {.dailyQuota = 2});
    services.setTencentKey(kKey2, {.refusal = 110});
    Collector collector(services);
    // Both keys from the environment variable, separated by a comma.
    qputenv("VANTOREL_TENCENT_KEY", (kKey1 + "," + kKey2).toUtf8());
    const QString report = QDir(collector.dir()).filePath("report.csv");
    const CollectorRun first = collector.run({"--provider", "tencent", "--city", "一号市", "--city", "二号市",
                                              "--city", "三号市", "--keyword", "餐饮", "--report", report});
    EXPECT_EQ(first.exitCode, 6) << first.stderrText.toStdString();
    // The message names each key by its last four characters with its reason.
    EXPECT_TRUE(first.stderrText.contains("尾号AAA1（121 此key每日调用量已达到上限）"))
        << first.stderrText.toStdString();
    EXPECT_TRUE(first.stderrText.contains("尾号BBB2（110 请求来源未被授权）"))
        << first.stderrText.toStdString();
    EXPECT_TRUE(first.stderrText.contains("--resume")) << first.stderrText.toStdString();
    // What it got is written: the first two pages of 一号市.
    EXPECT_EQ(first.rows.size(), 40);
    const QList<QStringList> reportRows = readCsv(report);
    QMap<QString, QString> outcome;
    for (const QStringList& r : reportRows.mid(1))
        if (!r.value(1).isEmpty())
            outcome[r.value(1)] = r.value(9);
    EXPECT_EQ(outcome.value("一号市"), "refused");
    EXPECT_EQ(outcome.value("二号市"), "not started");
    EXPECT_EQ(outcome.value("三号市"), "not started");
    expectNoWholeKey({kKey1, kKey2}, {first.stderrText.toUtf8(), readAll(report)}, collector.dir());

    // The next day the quota is there again; the run goes on where it
    // stopped, with the key from a file this time.
    services.newTencentDay();
    services.setTencentKey(kKey1, {.dailyQuota = 100});
    qunsetenv("VANTOREL_TENCENT_KEY");
    const QString keyFile = writeFile(collector, "keys.txt", (kKey1 + "\n").toUtf8());
    const CollectorRun next = collector.run({"--resume", "--tencent-key-file", keyFile});
    ASSERT_EQ(next.exitCode, 0) << next.stderrText.toStdString();
    expectEachListingOnce(next, expected, "腾讯");
    QStringList answered = services.tencentAnswered();
    answered.sort();
    QStringList pages = expectedPages();
    pages.sort();
    EXPECT_EQ(answered, pages) << "no page asked twice across both runs";
    expectNoWholeKey({kKey1, kKey2}, {next.stderrText.toUtf8(), readAll(next.outputPath)}, collector.dir());
}

TEST(TencentKeysEndToEnd, KeysNotOfTheServicesFormAreRefusedBeforeAnythingStarts) {
    FakeMapServices services;
    Collector collector(services);
    const QString keyFile =
        writeFile(collector, "keys.txt", (kKey1 + "\nteama-key02-00000-11111-22222-bad9\n").toUtf8());
    const CollectorRun run = collector.run(
        {"--provider", "tencent", "--city", "一号市", "--keyword", "餐饮", "--tencent-key-file", keyFile});
    EXPECT_EQ(run.exitCode, 2) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("第2行")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("尾号bad9")) << run.stderrText.toStdString();
    EXPECT_FALSE(run.stderrText.contains("teama-key02"));
    EXPECT_TRUE(services.requestLog().isEmpty());
}

// The installed host page, holding no key, with the API pointed at the fake
// AMap service; the key and security code come from the collector's key file
// and are filled into a copy in the data folder.
TEST(TencentKeysEndToEnd, GaodeRunsWithTheKeyFromTheKeyFileInTheInstalledHostPage) {
    FakeMapServices services;
    auto* site = static_cast<FakeGaodeSite*>(services.site("gaode"));
    ASSERT_NE(site, nullptr);
    services.setPois("杭州市", "餐饮", shops("西湖店", 5));
    Collector collector(services);
    QByteArray page = readAll(sourceDir() + "/assets/cef_300_percent.pak");
    ASSERT_TRUE(page.contains("var AMAP_KEY = '';"));
    ASSERT_TRUE(page.contains("'https://webapi.amap.com/maps'"));
    page.replace("'https://webapi.amap.com/maps'", "'" + site->baseUrl().toUtf8() + "/maps'");
    writeFile(collector, "cef_300_percent.pak", page);
    const QString keyFile =
        writeFile(collector, "gaode-key.txt",
                  ("# AMap\n" + FakeGaodeSite::validKey() + "\nsecurity-code-1\n").toUtf8());
    const CollectorRun run = collector.run(
        {"--provider", "gaode", "--city", "杭州市", "--keyword", "餐饮", "--gaode-key-file", keyFile},
        "out.csv", "0.4");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_EQ(run.rows.size(), 5) << run.stderrText.toStdString();
    // The installed page is left as it was.
    EXPECT_FALSE(readAll(QDir(collector.dir()).filePath("cef_300_percent.pak"))
                     .contains(FakeGaodeSite::validKey().toUtf8()));
    // The key is put in as the page is served from memory: no filled copy
    // is written anywhere a page could name.
    EXPECT_FALSE(QFile::exists(QDir(collector.dir()).filePath("appdata/Vantorel/cef_300_percent.pak")));
}
