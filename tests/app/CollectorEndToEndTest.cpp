// vantorel-collect end to end: the real program, real headless Chromium, real
// HTTP to the fake map services, real SQLite, the CSV read back.
#include "tests/common/TestSupport.h"
#include "tests/app/CollectorRunner.h"
#include "tests/app/CsvReader.h"
#include "tests/fakes/FakeMapServices.h"

#include <QDir>
#include <algorithm>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel::test;

namespace {

// Title, mobiles, landline, address, city, keyword, source, coordinates.
QList<QStringList> content(const QList<QStringList>& rows) {
    // Drops column 0, the running number that is checked on its own, and keeps the eight columns
    // after it.
    QList<QStringList> out;
    for (const QStringList& r : rows)
        out << r.mid(1, 8);
    return out;
}

// Besides ordinary listings, the data holds: an exact second 楼外楼, a branch that shares its
// numbers, a record with no position (the false flag), a "暂无" phone, a title containing 加盟, and a
// " 外婆家 " padded with spaces.
void addRestaurantData(FakeMapServices& s) {
    s.setPois("杭州市", "餐饮",
              {{"楼外楼", "电话：0571-87969023,13805710001", "孤山路30号", 120.14, 30.25},
               {"知味观", "13905710002;13905710003", "仁和路83号", 120.16, 30.26},
               {" 外婆家 ", "+8613905710004", "湖滨路", 120.17, 30.26},
               {"无电话店", "", "某路", 0, 0, false},
               {"暂无电话店", "暂无", "某路2号", 120.1, 30.1},
               {"加盟连锁店", "13905710005", "某路3号", 120.1, 30.1},
               {"楼外楼", "电话：0571-87969023,13805710001", "孤山路30号", 120.14, 30.25},
               {"楼外楼分店", "0571-87969023 13805710001", "孤山路31号", 120.15, 30.25}});
    // Only 杭州市 has 酒店 listings. 宁波市 gets 餐饮 only, so its 酒店 task finds nothing.
    s.setPois("杭州市", "酒店", {{"西湖国宾馆", "0571-87979889", "杨公堤18号", 120.13, 30.24}});
    s.setPois("宁波市", "餐饮", {{"状元楼", "0574-87250000 13605740001", "药行街", 121.55, 29.87}});
}

// Two cities times two keywords gives four tasks, which is what "task 4 of 4" checks below.
const QStringList kTwoCitiesTwoKeywords = {"--city", "杭州市", "--city", "宁波市", "--keyword", "餐饮", "--keyword", "酒店"};

} // namespace

TEST(CollectorEndToEnd, TiandituFiltersAndBothDeduplicationModes) {
    FakeMapServices services;
    addRestaurantData(services);
    Collector collector(services);

    // The 加盟 title is excluded and the exact duplicate 楼外楼 is dropped. 暂无电话店 is absent from the
    // expected rows.
    const CollectorRun full = collector.run(QStringList{"--provider", "tianditu", "--exclude-title", "加盟"} +
                                   kTwoCitiesTwoKeywords);
    ASSERT_EQ(full.exitCode, 0) << full.stderrText.toStdString();
    // Mixed phone text splits into a mobiles column and a landline column, for example
    // "电话：0571-87969023,13805710001" becomes 13805710001 and 0571-87969023. "+8613905710004"
    // leaves "+86" in the landline column. The record without a position has empty coordinates,
    // and the padded title is trimmed.
    const QList<QStringList> expected = {
        {"楼外楼", "13805710001", "0571-87969023", "孤山路30号", "杭州市", "餐饮", "天地图", "120.14,30.25"},
        {"知味观", "13905710002 13905710003", "", "仁和路83号", "杭州市", "餐饮", "天地图", "120.16,30.26"},
        {"外婆家", "13905710004", "+86", "湖滨路", "杭州市", "餐饮", "天地图", "120.17,30.26"},
        {"无电话店", "", "", "某路", "杭州市", "餐饮", "天地图", ""},
        {"楼外楼分店", "13805710001", "0571-87969023", "孤山路31号", "杭州市", "餐饮", "天地图", "120.15,30.25"},
        {"西湖国宾馆", "", "0571-87979889", "杨公堤18号", "杭州市", "酒店", "天地图", "120.13,30.24"},
        {"状元楼", "13605740001", "0574-87250000", "药行街", "宁波市", "餐饮", "天地图", "121.55,29.87"},
    };
    EXPECT_EQ(content(full.rows), expected);
    // Column 0 numbers the rows 1, 2, 3 and so on, in output order.
    for (int i = 0; i < full.rows.size(); ++i)
        EXPECT_EQ(full.rows[i].value(0), QString::number(i + 1));
    EXPECT_TRUE(full.stderrText.contains("task 4 of 4")) << full.stderrText.toStdString();

    // Phone mode: the branch with the same numbers is a duplicate.
    const CollectorRun phone = collector.run(QStringList{"--provider", "tianditu", "--exclude-title", "加盟", "--dedup",
                                                "phone"} +
                                    kTwoCitiesTwoKeywords);
    QList<QStringList> phoneExpected = expected;
    // Index 4 is 楼外楼分店. Its mobile and landline equal 楼外楼's, so in phone mode its key matches and
    // the row is dropped.
    phoneExpected.removeAt(4);
    EXPECT_EQ(content(phone.rows), phoneExpected);

    // Mobiles only, and only records that have one.
    const CollectorRun mobiles = collector.run(QStringList{"--provider", "tianditu", "--no-landline"} + kTwoCitiesTwoKeywords);
    QStringList titles;
    for (const QStringList& r : content(mobiles.rows)) {
        titles << r[0];
        EXPECT_TRUE(r[2].isEmpty()) << r[0].toStdString();
    }
    // Every row has an empty landline column, checked in the loop above; this line checks which
    // titles remain and in what order.
    EXPECT_EQ(titles, (QStringList{"楼外楼", "知味观", "外婆家", "加盟连锁店", "楼外楼分店", "状元楼"}));
}

// 杭州市 has 700 listings. The offsets used below are 0, 300 and 600, so pages hold 300 listings
// each. The fault at 300 is an HTTP 500; the one at 900 makes the service hang for 11 seconds.
TEST(CollectorEndToEnd, TiandituKeepsGoingThroughBadPagesAndAHangingService) {
    FakeMapServices services;
    QList<FakePoi> many;
    for (int i = 0; i < 700; ++i)
        many.append({QStringLiteral("店%1").arg(i), QStringLiteral("1380000%1").arg(1000 + i), "路", 120, 30});
    services.setPois("杭州市", "餐饮", many);
    services.setPois("宁波市", "餐饮", {{"状元楼", "13605740001", "药行街", 121.55, 29.87}});
    services.setTianFault(300, FakeFault::Http500, "杭州市");
    services.setTianFault(900, FakeFault::Hang, "杭州市");
    services.setHangMs(11000);
    Collector collector(services);
    const CollectorRun run = collector.run({"--provider", "tianditu", "--city", "杭州市", "--city", "宁波市", "--keyword", "餐饮"});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    // Pages 0 and 600 arrive; 300 failed twice; 900 hung past the time-out.
    EXPECT_EQ(run.rows.size(), 401);
    EXPECT_EQ(run.rows.first().value(1), "店0");
    EXPECT_EQ(run.rows[300].value(1), "店600");
    EXPECT_EQ(run.rows.last().value(1), "状元楼");
    // Exactly two requests for offset 300: the failing page is asked once more and then skipped.
    EXPECT_EQ(services.requestLog().count("tianditu 杭州市|餐饮|300"), 2);
}

// 45 whole-city listings spread over three pages of 20. The fault breaks page 2, which holds
// records 20 to 39. The district 上城区 adds one more listing.
TEST(CollectorEndToEnd, TencentDistrictsPagesAndAMalformedPage) {
    FakeMapServices services;
    QList<FakePoi> city;
    for (int i = 0; i < 45; ++i)
        city.append({QStringLiteral("店%1").arg(i), QStringLiteral("1380000%1").arg(1000 + i), "路", 120.5, 30.25});
    services.setPois("杭州市", "餐饮", city);
    services.setPois("杭州市上城区", "餐饮", {{"上城店", "0571-1234567", "上城路", 120.1, 30.2, true}});
    services.setTencentFault(2, FakeFault::MalformedJson, "杭州市");
    Collector collector(services);
    const CollectorRun run = collector.run({"--provider", "tencent", "--city", "杭州市", "--keyword", "餐饮", "--tencent-key",
                                   FakeMapServices::validTencentKey(), "--no-county-level"});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    // Page 2 of the whole city is broken (records 20..39); pages 1 and 3
    // arrive. Pages are fetched by workers of their own, so pages of one
    // task may interleave: compare as a set.
    ASSERT_EQ(run.rows.size(), 26);
    QSet<QString> titles;
    for (const QStringList& r : run.rows)
        titles << r.value(1);
    QSet<QString> expected{"上城店"};
    for (int i = 0; i < 45; ++i)
        if (i < 20 || i >= 40)
            expected << QStringLiteral("店%1").arg(i);
    EXPECT_EQ(titles, expected);
    // Latitude first for this service.
    const auto first = std::find_if(run.rows.begin(), run.rows.end(),
                                    [](const QStringList& r) { return r.value(1) == "店0"; });
    ASSERT_NE(first, run.rows.end());
    EXPECT_EQ(first->value(8), "30.25,120.5");
    EXPECT_EQ(first->value(7), "腾讯");
    // A late page of the whole-city task may arrive after the district's:
    // each record still carries its own task.
    const auto district = std::find_if(run.rows.begin(), run.rows.end(),
                                       [](const QStringList& r) { return r.value(1) == "上城店"; });
    ASSERT_NE(district, run.rows.end());
    // The district's record carries the city 杭州市, not the district, in its city column. Its mobile
    // column is empty because its only number is a landline.
    EXPECT_EQ(district->mid(1, 7), (QStringList{"上城店", "", "0571-1234567", "上城路", "杭州市", "餐饮", "腾讯"}));
    // One task per district (9 without county level) plus the whole city.
    EXPECT_TRUE(run.stderrText.contains("of 10")) << run.stderrText.toStdString();
    // "杭州市|" with the pipe excludes the district's "杭州市上城区|" requests. Three requests, one per
    // whole-city page, means the malformed page was asked for only once.
    EXPECT_EQ(services.requestLog().filter("tencent 杭州市|餐饮|").size(), 3);
}

// 测试市 comes first, so its task is the one whose single request meets the refused key; 宁波市 is never
// asked for.
TEST(CollectorEndToEnd, TencentBadKeyStopsTheRunEarlyWithoutRecords) {
    FakeMapServices services;
    services.setPois("宁波市", "餐饮", {{"状元楼", "13605740001", "药行街", 121.55, 29.87}});
    Collector collector(services);
    const CollectorRun run = collector.run({"--provider", "tencent", "--city", "测试市", "--city", "宁波市", "--keyword", "餐饮",
                                   "--tencent-key", "WRONG-KEYXX-00000-11111-22222-33333"});
    // The only key is refused: the run cannot go on and says so, naming the
    // key by its last four characters; the output still exists, with its
    // header only, for scripts that read it.
    EXPECT_EQ(run.exitCode, 6) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("尾号3333（311 key格式错误）")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains("腾讯地图拒绝了Key（key格式错误），请在参数设置中检查")) << run.stderrText.toStdString();
    EXPECT_TRUE(run.fileWritten);
    EXPECT_TRUE(run.rows.isEmpty());
    EXPECT_TRUE(run.stderrText.contains("no records")) << run.stderrText.toStdString();
    EXPECT_EQ(services.requestLog().size(), 1) << "no task after the first is asked with a retired key";
}

TEST(CollectorEndToEnd, QuotesBackslashesAndScriptTagsTravelIntact) {
    // The city contains a quote, a backslash and a closing script tag, and the keyword contains a
    // quote and a backslash. Each provider run must return them unchanged in the city column (5)
    // and the keyword column (6).
    const QString city = "X\"市\\</script>";
    const QString keyword = "咖\"啡\\";
    FakeMapServices services;
    services.setPois(city, keyword, {{"怪名店", "13800001111", "路", 120, 30}});
    Collector collector(services);
    for (const char* provider : {"tianditu", "tencent"}) {
        const CollectorRun run = collector.run({"--provider", provider, "--city", city, "--keyword", keyword, "--tencent-key",
                                       FakeMapServices::validTencentKey()});
        ASSERT_EQ(run.exitCode, 0) << provider << run.stderrText.toStdString();
        ASSERT_EQ(run.rows.size(), 1) << provider;
        EXPECT_EQ(run.rows[0].value(5), city) << provider;
        EXPECT_EQ(run.rows[0].value(6), keyword) << provider;
    }
}

TEST(CollectorEndToEnd, BadArgumentsAreRefused) {
    FakeMapServices services;
    Collector collector(services);
    struct Case {
        QStringList args;
        QString message;
    } cases[] = {
        {{"--provider", "bing", "--city", "杭州市", "--keyword", "餐饮"}, "--provider"},
        {{"--provider", "tianditu", "--keyword", "餐饮"}, "--city"},
        {{"--provider", "tencent", "--city", "杭州市", "--keyword", "餐饮"}, "--tencent-key"},
        {{"--provider", "tianditu", "--city", "杭@@@州", "--keyword", "餐饮"}, "@@@"},
    };
    for (const auto& c : cases) {
        const CollectorRun run = collector.run(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.stderrText.contains(c.message)) << run.stderrText.toStdString();
    }
    // Arguments that are otherwise valid, with the output path out.txt, also exit with code 2.
    const CollectorRun badOutput = collector.run({"--provider", "tianditu", "--city", "a", "--keyword", "b"}, "out.txt");
    EXPECT_EQ(badOutput.exitCode, 2);
}
