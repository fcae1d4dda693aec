// vantorel-collect with the Sogou provider end to end: real headless Chromium
// drives the fake Sogou map page in both browsers, two tasks side by side,
// and the CSV is read back.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeSogouSite.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// n listings; every fifth has no phone, every seventh no address.
QList<FakePoi> listings(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("%1%2").arg(prefix).arg(i),
                    i % 5 == 4 ? QString() : QStringLiteral("0571-8%1").arg(1000000 + i),
                    i % 7 == 6 ? QString() : QStringLiteral("%1路%2号").arg(prefix).arg(i), 0, 0, false});
    return out;
}

// Index of the first and last log line of a task.
std::pair<int, int> span(const QStringList& log, const QString& task) {
    int first = -1, last = -1;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].startsWith("sogou " + task + "|")) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

} // namespace

TEST(CollectorEndToEnd, SogouReadsEveryPageInTwoLanesEachUnderItsOwnTask) {
    FakeMapServices services;
    auto* site = dynamic_cast<FakeSogouSite*>(services.site("sogou"));
    ASSERT_NE(site, nullptr);
    // The page takes longer than a tick (500 ms) to show a new city, so the
    // first search after the switch goes out with the city in front.
    site->setCitySwitchDelayMs(700);

    // A quote in a keyword travels into the page scripts as a character.
    const QString hotel = "酒\"店";
    QMap<QString, Expected> expected;  // by title
    auto add = [&](const QString& city, const QString& keyword, const QList<FakePoi>& pois) {
        services.setPois(city, keyword, pois);
        for (const FakePoi& poi : pois)
            expected.insert(poi.name, {poi, city, keyword});
    };
    // The main lane starts on the first task at once; the secondary lane
    // takes the next one on its twelfth tick, and works it while the main
    // lane does the third; the main lane ends the run after the fourth.
    // Pages of ten, five shown before "more".
    add("东岭市", "餐饮", listings("东岭餐饮", 23));
    add("东岭市", hotel, listings("东岭酒店", 45));
    add("西川市", "餐饮", listings("西川餐饮", 15));
    add("西川市", hotel, listings("西川酒店", 14));

    Collector collector(services);
    const CollectorRun run =
        collector.run({"--provider", "sogou", "--city", "东岭市", "--city", "西川市", "--keyword", "餐饮", "--keyword", hotel},
                      "out.csv", "0.5");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

    expectEachListingOnce(run, expected, "搜狗");

    // Every page of every task was asked for, and the second task (secondary
    // lane) was worked while the third (main lane) was.
    const QStringList log = services.requestLog();
    for (int page = 0; page < 5; ++page)
        EXPECT_TRUE(log.contains(QStringLiteral("sogou 东岭市|%1|%2").arg(hotel).arg(page))) << page;
    const auto second = span(log, "东岭市|" + hotel);
    const auto third = span(log, "西川市|餐饮");
    ASSERT_GE(second.first, 0);
    ASSERT_GE(third.first, 0);
    EXPECT_LT(second.first, third.second) << log.join('\n').toStdString();
    EXPECT_LT(third.first, second.second) << log.join('\n').toStdString();

    // A first page asked for twice: once by the search with the city in
    // front while the page still showed 北京, once by the search of
    // district and keyword after it had switched.
    int searchedTwice = 0;
    for (const QString& task : QStringList{"东岭市|餐饮", "东岭市|" + hotel, "西川市|餐饮", "西川市|" + hotel})
        if (log.count("sogou " + task + "|0") >= 2)
            ++searchedTwice;
    EXPECT_GE(searchedTwice, 1) << log.join('\n').toStdString();
}
