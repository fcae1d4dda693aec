// vantorel-collect with the 360 provider end to end: real headless Chromium
// drives the fake 360 "/old" page in both browsers from the first tick, and
// the CSV is read back.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeQihoo360Site.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// n listings; every fourth has no phone, every sixth no address.
QList<FakePoi> listings(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1%2").arg(prefix).arg(i),
                    i % 4 == 3 ? QString() : QStringLiteral("0571-8%1").arg(2000000 + i),
                    i % 6 == 5 ? QString() : QStringLiteral("%1街%2号").arg(prefix).arg(i), 0, 0, false});
    return out;
}

} // namespace

TEST(CollectorEndToEnd, Qihoo360ReadsEveryPageInTwoLanesAndEndsWhenBothAreDone) {
    FakeMapServices services;
    ASSERT_NE(dynamic_cast<FakeQihoo360Site*>(services.site("qihoo360")), nullptr);

    const QString hotel = "酒\"店";
    QMap<QString, Expected> expected;  // by title
    auto add = [&](const QString& city, const QString& keyword, const QList<FakePoi>& pois) {
        services.setPois(city, keyword, pois);
        for (const FakePoi& poi : pois)
            expected.insert(poi.name, {poi, city, keyword});
    };
    // Summary of three, then pages of eight.
    add("南屿市", "餐饮", listings("南屿餐饮", 20));
    add("南屿市", hotel, listings("南屿酒店", 3));
    add("北津市", "餐饮", listings("北津餐饮", 12));
    add("北津市", hotel, listings("北津酒店", 9));

    Collector collector(services);
    const CollectorRun run =
        collector.run({"--provider", "360", "--city", "南屿市", "--city", "北津市", "--keyword", "餐饮", "--keyword", hotel},
                      "out.csv", "0.3");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

    // Titles and addresses arrive without the service's decorations.
    expectEachListingOnce(run, expected, "360");

    // Both lanes started on the first tick: the second task's search came
    // before the first task's second page.
    const QStringList log = services.requestLog();
    const int secondTask = log.indexOf("qihoo360 南屿市|" + hotel + "|0");
    const int firstTaskPage2 = log.indexOf("qihoo360 南屿市|餐饮|1");
    ASSERT_GE(secondTask, 0) << log.join('\n').toStdString();
    ASSERT_GE(firstTaskPage2, 0) << log.join('\n').toStdString();
    EXPECT_LT(secondTask, firstTaskPage2) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("qihoo360 南屿市|餐饮|2"));
}
