// vantorel-collect with the Gaode provider end to end: real headless
// Chromium renders a host page that loads the fake map JavaScript API, the
// provider's scripts search through it, and the CSV is read back.
#include "tests/app/CollectorRunner.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeGaodeSite.h"
#include "tests/fakes/FakeMapServices.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// The host page a user would ship, pointed at the fake API.
void writeHostPage(const Collector& collector, const FakeGaodeSite& site,
                   const QString& key = FakeGaodeSite::validKey()) {
    QFile page(QDir(collector.dir()).filePath("cef_300_percent.pak"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script src=\"" + site.apiScriptUrl(key).toUtf8() +
               "\"></script></head><body><div id=\"container\"></div></body></html>");
    page.close();
}

QList<FakePoi> shops(const QString& prefix, int count, double lng, double lat, int phoneBase) {
    QList<FakePoi> out;
    for (int i = 0; i < count; ++i) {
        // Spread over a few hundred metres around the centre.
        out.append({QStringLiteral("%1%2号店").arg(prefix).arg(i), QStringLiteral("1380%1").arg(phoneBase + i, 7, 10, QChar('0')),
                    QStringLiteral("%1路%2号").arg(prefix).arg(i), lng + (i % 20) * 0.0002, lat + (i / 20) * 0.0001});
    }
    return out;
}

} // namespace

TEST(GaodeEndToEnd, CityModeBelow800AndBusinessAreasFrom800) {
    FakeMapServices services;
    auto* site = static_cast<FakeGaodeSite*>(services.site("gaode"));
    ASSERT_NE(site, nullptr);

    // 杭州市: 799 hits, paged through city-wide.
    services.setPois("杭州市", "餐饮", shops("西湖", 799, 120.15, 30.25, 1000000));

    // 北京市: exactly 800 hits, worked through its business areas: 望京 (an
    // area of 朝阳区) and 门头沟区, a district without areas of its own.
    QList<FakePoi> beijing = shops("望京", 397, 116.47, 39.99, 2000000) + shops("门头沟", 400, 116.10, 39.94, 3000000);
    beijing.append({"望京小馆", "13900000001", "望京街10号", 116.471, 39.991});
    beijing.append({"京城老店", "13900000002", "北京市朝阳区阜通东大街6号", 116.472, 39.992});
    beijing.append({"无址店", "13900000003", "", 116.473, 39.993});
    ASSERT_EQ(beijing.size(), 800);
    services.setPois("北京市", "餐饮", beijing);
    site->setAdname("望京小馆", "朝阳区");
    site->setDistricts("北京市", {{"朝阳区", 116.44, 39.92, {{"望京", 116.47, 39.99}}}, {"门头沟区", 116.10, 39.94, {}}});
    // Points of the neighbouring city within 6 km of 门头沟区's centre.
    services.setPois("廊坊市", "餐饮", {{"邻城火锅", "13900000004", "邻城路1号", 116.11, 39.945},
                                        {"邻城烧烤", "13900000005", "邻城路2号", 116.12, 39.95}});

    Collector collector(services);
    writeHostPage(collector, *site);
    const CollectorRun run = collector.run(
        {"--provider", "gaode", "--city", "杭州市", "--city", "北京市", "--keyword", "餐饮"}, "out.csv", "0.4");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

    QMap<QString, QStringList> byTitle;
    for (const QStringList& r : run.rows)
        byTitle.insert(r.value(1), r);
    QMap<QString, int> perCity;
    for (const QStringList& r : run.rows)
        ++perCity[r.value(5)];
    EXPECT_EQ(perCity.value("杭州市"), 799);
    EXPECT_EQ(perCity.value("北京市"), 800);
    EXPECT_EQ(perCity.size(), 2) << "points of 廊坊市 are skipped";
    EXPECT_FALSE(byTitle.contains("邻城火锅"));

    const QStringList log = services.requestLog();
    EXPECT_TRUE(log.contains("gaode text 杭州市|餐饮|17")) << "paging goes on past the last full page";
    EXPECT_FALSE(log.contains("gaode district 杭州市"));
    EXPECT_TRUE(log.contains("gaode district 北京市"));

    // A record carries its detail link and its coordinates.
    const QStringList shop = byTitle.value("西湖0号店");
    ASSERT_FALSE(shop.isEmpty());
    EXPECT_EQ(shop.value(2), "13801000000");
    EXPECT_EQ(shop.value(6), "餐饮");
    EXPECT_EQ(shop.value(7), "高德");
    EXPECT_EQ(shop.value(8), "120.15,30.25");
    EXPECT_EQ(shop.value(9), site->baseUrl() + "/place/" + FakeGaodeSite::poiId("杭州市", services.dataset().get("杭州市", "餐饮")[0]));

    // The address rule: the city goes in front of a text that lacks it.
    const struct {
        const char* title;
        const char* address;
    } addresses[] = {
        {"望京小馆", "北京市朝阳区望京街10号"},
        {"京城老店", "北京市朝阳区阜通东大街6号"},
        {"无址店", ""},
        {"西湖1号店", "杭州市西湖路1号"},
    };
    for (const auto& c : addresses) {
        ASSERT_TRUE(byTitle.contains(c.title)) << c.title;
        EXPECT_EQ(byTitle.value(c.title).value(4), QString::fromUtf8(c.address)) << c.title;
    }
}

TEST(GaodeEndToEnd, ARefusedKeyStopsTheRunAtItsFirstAnswer) {
    FakeMapServices services;
    auto* site = static_cast<FakeGaodeSite*>(services.site("gaode"));
    ASSERT_NE(site, nullptr);
    services.setPois("杭州市", "餐饮", shops("西湖", 5, 120.15, 30.25, 1000000));

    Collector collector(services);
    writeHostPage(collector, *site, "NOT-THE-KEY");
    const CollectorRun run = collector.run(
        {"--provider", "gaode", "--city", "杭州市", "--city", "宁波市", "--keyword", "餐饮"}, "out.csv", "0.4");
    ASSERT_EQ(run.exitCode, 6) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("高德地图拒绝了Key（INVALID_USER_KEY）")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.rows.isEmpty());
    const QStringList log = services.requestLog();
    // Not given up by the stall detector after 31 pages, nor refused task
    // after task: the first refusal stops the run (a page or two may go out
    // before the answer is seen).
    EXPECT_GE(log.count("gaode refused /v3/place/text 杭州市|餐饮"), 1);
    EXPECT_LE(log.count("gaode refused /v3/place/text 杭州市|餐饮"), 3);
    EXPECT_EQ(log.count("gaode refused /v3/place/text 宁波市|餐饮"), 0);
}
