// vantorel-collect with the Baidu provider end to end: real headless
// Chromium drives the fake Baidu map page, the page's own search requests are
// kept and replayed over HTTP by the workers, the CSV is read back.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeBaiduSite.h"
#include "tests/fakes/FakeMapServices.h"

#include <QFile>
#include <QMap>
#include <cmath>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// n listings for a place and keyword, each at a position of its own.
QList<FakePoi> listings(const QString& prefix, int n, double lng, double lat) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("1380571%1").arg(1000 + i),
                    QStringLiteral("%1路%2号").arg(prefix).arg(i), lng + i * 0.0013, lat + i * 0.00071});
    return out;
}

} // namespace

TEST(CollectorEndToEnd, BaiduReplaysEveryPageOfTwoCitiesWithDistricts) {
    FakeMapServices services;
    auto* site = dynamic_cast<FakeBaiduSite*>(services.site("baidu"));
    ASSERT_NE(site, nullptr);

    QMap<QString, Expected> expected;  // by title
    auto add = [&](const QString& city, const QString& district, const QString& keyword, const QList<FakePoi>& pois,
                   const QList<int>& lostPages = {}) {
        services.setPois(city + district, keyword, pois);
        for (int i = 0; i < pois.size(); ++i)
            if (!lostPages.contains(i / FakeBaiduSite::kPageSize))
                expected.insert(pois[i].name, {pois[i], city, keyword});
    };
    // Six pages; page 2 answers HTTP 500 and page 3 malformed JSON: only
    // those two are lost.
    add("舟山市", "", "餐饮", listings("舟山餐饮", 55, 122.10, 29.98), {2, 3});
    site->setFault(2, FakeFault::Http500, "舟山市");
    site->setFault(3, FakeFault::MalformedJson, "舟山市");
    QList<FakePoi> dinghai = listings("定海餐饮", 12, 122.10, 30.01);
    dinghai[4].name = "老\"王\"面馆";
    dinghai[4].phone = "0571-1234/0571-5678";
    add("舟山市", "定海区", "餐饮", dinghai);
    add("舟山市", "普陀区", "餐饮", listings("普陀餐饮", 3, 122.30, 29.95));
    add("舟山市", "", "酒店", listings("舟山酒店", 10, 122.20, 30.00));
    add("嘉兴市", "", "餐饮", listings("嘉兴餐饮", 21, 120.75, 30.75));
    add("嘉兴市", "南湖区", "酒店", listings("南湖酒店", 1, 120.78, 30.74));

    Collector collector(services);
    // The page-script library is installed beside the program; the collector
    // reads it from its working folder.
    const CollectorRun run = collector.run({"--provider", "baidu", "--city", "舟山市", "--city", "嘉兴市", "--keyword", "餐饮",
                                            "--keyword", "酒店", "--no-county-level"},
                                           "out.csv", "0.2");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("of 12")) << run.stderrText.toStdString();

    // Every listing of every page arrives once (the first page comes twice
    // and intake drops the copy); nothing of the two bad pages.
    QMap<QString, QStringList> byTitle;
    for (const QStringList& row : run.rows) {
        EXPECT_FALSE(byTitle.contains(row.value(1))) << "twice: " << row.value(1).toStdString();
        byTitle.insert(row.value(1), row);
    }
    EXPECT_EQ(byTitle.keys(), expected.keys());

    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList row = byTitle.value(it.key());
        if (row.isEmpty())
            continue;
        const FakePoi& poi = it->poi;
        EXPECT_EQ(row.value(4), poi.address) << poi.name.toStdString();
        EXPECT_EQ(row.value(5), it->city) << poi.name.toStdString();
        EXPECT_EQ(row.value(6), it->keyword) << poi.name.toStdString();
        EXPECT_EQ(row.value(7), "百度");
        const QStringList lngLat = row.value(8).split(',');
        ASSERT_EQ(lngLat.size(), 2) << poi.name.toStdString();
        EXPECT_NEAR(lngLat[0].toDouble(), poi.lng, 1e-5) << poi.name.toStdString();
        EXPECT_NEAR(lngLat[1].toDouble(), poi.lat, 1e-5) << poi.name.toStdString();
    }

    // Texts with an escaped quote and an escaped slash arrive whole: both
    // landline numbers, the quotes in the title.
    const QStringList odd = byTitle.value("老\"王\"面馆");
    ASSERT_FALSE(odd.isEmpty());
    EXPECT_EQ(odd.value(2), "");
    EXPECT_EQ(odd.value(3), "0571-1234 0571-5678");

    // The bad pages were asked for (the failing one twice) and skipped; the
    // page after them still came.
    const QStringList log = services.requestLog();
    EXPECT_GE(log.count("baidu 舟山市|餐饮|2"), 2);
    EXPECT_GE(log.count("baidu 舟山市|餐饮|3"), 1);
    EXPECT_TRUE(byTitle.contains("舟山餐饮54"));
}
