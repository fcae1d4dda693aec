// vantorel-collect --provider tuba end to end: real headless Chromium drives
// the fake Tuba search page (fragment search, entries and pager drawn after a
// delay, the page's own `$`), real page bridge and watchdog, the CSV read back.
#include "tests/app/CollectorRunner.h"
#include "tests/fakes/FakeMapServices.h"
#include "tests/fakes/FakeTubaSite.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

QList<FakePoi> numbered(const QString& prefix, int count, int phoneBase) {
    QList<FakePoi> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("%1%2号店").arg(prefix).arg(i + 1), QStringLiteral("138%1").arg(phoneBase + i, 8, 10, QLatin1Char('0')),
                    QStringLiteral("%1路%2号").arg(prefix).arg(i + 1), 0, 0, false});
    return out;
}

// Title, mobile, landline, address, city, keyword, source, coordinates, link.
QStringList row(const FakePoi& p, const QString& city, const QString& keyword, const QString& link) {
    return {p.name, p.phone, "", p.address, city, keyword, "图吧", "", link};
}

} // namespace

// Three cities, one typed as province and city, times two keywords: every
// result page of every task is read (pages are reached through the page's
// ">" link), the last page of each task ends it through the watchdog and the
// next task gets its own search page; an entry with one "h2 a" has no link; a
// page that fails to answer yields nothing and its task still ends (failed);
// a search without results ends as such.
TEST(TubaEndToEnd, EveryPageOfEveryTaskThroughThePagesOwnPager) {
    FakeMapServices services;
    auto* site = dynamic_cast<FakeTubaSite*>(services.site("tuba"));
    ASSERT_NE(site, nullptr);

    struct Task {
        QString city, keyword;
        QList<FakePoi> pois;
        int pages;
    };
    const QList<Task> tasks = {
        {"东莞市", "餐饮", numbered("莞食", 23, 10000), 3},
        {"东莞市", "酒店", numbered("莞宿", 4, 20000), 1},
        {"中山市", "餐饮", numbered("中食", 12, 30000), 2},
        {"中山市", "酒店", {}, 1},
        {"儋州市", "餐饮", numbered("儋食", 5, 40000), 1},
        {"儋州市", "酒店", numbered("儋宿", 3, 50000), 1},
    };
    for (const Task& t : tasks)
        services.setPois(t.city, t.keyword, t.pois);
    site->setWithoutDetailLink({"莞食12号店"});
    site->setFault(1, FakeFault::Http500, "儋州市");  // both of its tasks: the page shows a notice only
    Collector collector(services);

    const CollectorRun run = collector.run({"--provider", "tuba", "--city", "广东 东莞市", "--city", "中山市", "--city",
                                            "儋州市", "--keyword", "餐饮", "--keyword", "酒店"},
                                           "out.csv", "0.3");
    // 儋州市's pages fail: its two tasks failed, and the run says so; the
    // empty 中山市 酒店 had no results, which is no failure.
    ASSERT_EQ(run.exitCode, 5) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("6个任务中2个失败")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("1 no results")) << run.stderrText.toStdString();

    QSet<QStringList> expected;
    for (const Task& t : tasks) {
        if (t.city == "儋州市")
            continue;  // its first pages fail
        for (int i = 0; i < t.pois.size(); ++i) {
            const FakePoi& p = t.pois[i];
            expected << row(p, t.city, t.keyword, p.name == "莞食12号店" ? QString() : site->detailUrl(i));
        }
    }
    QSet<QStringList> got;
    for (const QStringList& r : run.rows)
        got << r.mid(1, 9);
    EXPECT_EQ(run.rows.size(), expected.size()) << "no entry accepted twice";
    EXPECT_EQ(got, expected);

    // Pages were asked for task by task in queue order, the typed province
    // gone from the city; within a task every page from 1 to the last.
    const QStringList log = services.requestLog().filter(QRegularExpression("^tuba "));
    QStringList order;
    QMap<QString, QSet<int>> pagesSeen;
    for (const QString& line : log) {
        const QStringList parts = line.mid(5).split('|');
        const QString task = parts[0] + "|" + parts[1];
        if (order.isEmpty() || order.last() != task)
            order << task;
        pagesSeen[task] << parts[2].toInt();
    }
    QStringList expectedOrder;
    for (const Task& t : tasks) {
        const QString task = t.city + "|" + t.keyword;
        expectedOrder << task;
        QSet<int> pages;
        for (int pn = 1; pn <= t.pages; ++pn)
            pages << pn;
        EXPECT_EQ(pagesSeen.value(task), pages) << task.toStdString();
    }
    EXPECT_EQ(order, expectedOrder);
    EXPECT_TRUE(run.stderrText.contains("task 6 of 6")) << run.stderrText.toStdString();
}
