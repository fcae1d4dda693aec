/*
 * Checks the GBK city table shipped in assets/cityarea.txt and the lookups over it. table() reads
 * the file once into a static list of "code name" lines that the lookup tests share, and
 * readCityTable reports its reason through the error string. The tests cover the embedded copy
 * matching the file, taking a city name from free entry, listing a city's districts with or
 * without county-level units, and refusing damaged tables without touching the caller's list.
 */
#include "support/GbkCodec.h"
#include "tasks/CityTable.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {
// Built on first use and reused by every test. The error is ignored here because a failed read
// leaves the list empty, and the size checks then fail.
const QStringList& table() {
    static const QStringList lines = [] {
        QStringList out;
        QString error;
        readCityTable(test::sourceDir() + "/assets/cityarea.txt", out, &error);
        return out;
    }();
    return lines;
}
} // namespace

TEST(CityTable, ShippedTableIsEmbeddedByteForByte) {
    QFile file(test::sourceDir() + "/assets/cityarea.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The 54727 bytes and 3505 lines are tied to the shipped asset, so editing cityarea.txt means
    // updating these numbers and the 3505 in DamagedTablesAreRefusedWithTheirReason.
    EXPECT_EQ(bytes.size(), 54727);
    EXPECT_EQ(embeddedCityTable(), bytes);
    EXPECT_EQ(table().size(), 3505);
    EXPECT_EQ(table().first(), QStringLiteral("110000 北京市"));
}

// An entry with a space keeps the part after it. One without a space is judged by its length, as
// the cases show: two or three characters stay as they are, four or five lose their first two, and
// one character or six or more give an empty name.
TEST(CityTable, ExtractCityNameByShapeAndLength) {
    struct Case {
        QString entry, expected;
    } cases[] = {
        {"浙江省 杭州市", "杭州市"}, {"  浙江省   杭州市  ", "杭州市"}, {"杭州", "杭州"},
        {"杭州市", "杭州市"},        {"浙江杭州", "杭州"},            {"浙江杭州市", "杭州市"},
        {"黑龙江哈尔滨", ""},        {"杭", ""},                      {"", ""},
        {"内蒙古自治区呼和浩特市", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractCityName(c.entry), c.expected) << c.entry.toStdString();
}

// The bare name and the 市 form of a municipality both find the same 16 urban districts, and the
// county flag changes nothing for Beijing. For Chongqing the county flag still leaves out 城口县, so
// only the urban block is read.
TEST(CityTable, MunicipalitiesComeFromTheirUrbanBlock) {
    for (const char* name : {"北京", "北京市"}) {
        for (bool county : {true, false}) {
            const QStringList d = districtsOfCity(QString::fromUtf8(name), table(), county);
            EXPECT_EQ(d.size(), 16) << name << county;
            EXPECT_EQ(d.first(), QStringLiteral("东城区"));
        }
    }
    const QStringList chongqing = districtsOfCity(QStringLiteral("重庆市"), table(), true);
    EXPECT_EQ(chongqing.size(), 24);
    EXPECT_FALSE(chongqing.contains(QStringLiteral("城口县")));
}

// With counties, 杭州市 lists 13 units in table order from 上城区 to 临安市, and without them it lists 9
// units that all end in 区. The 市辖区 placeholder line is never listed.
TEST(CityTable, PrefectureCityWithAndWithoutCountyLevel) {
    const QStringList all = districtsOfCity(QStringLiteral("杭州市"), table(), true);
    EXPECT_EQ(all.size(), 13);
    EXPECT_EQ(all.first(), QStringLiteral("上城区"));
    EXPECT_EQ(all.last(), QStringLiteral("临安市"));
    for (const char* n : {"桐庐县", "淳安县", "建德市"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(n))) << n;
    const QStringList urban = districtsOfCity(QStringLiteral("杭州市"), table(), false);
    EXPECT_EQ(urban.size(), 9);
    for (const QString& d : urban)
        EXPECT_TRUE(d.endsWith(QStringLiteral("区")));
    EXPECT_FALSE(all.contains(QStringLiteral("市辖区")));
}

// A city with no district lines under it and a name that matches nothing both give an empty list,
// not an error.
TEST(CityTable, CityWithoutDistrictLinesAndUnknownCityGiveNothing) {
    EXPECT_TRUE(districtsOfCity(QStringLiteral("东莞市"), table(), true).isEmpty());
    EXPECT_TRUE(districtsOfCity(QStringLiteral("不存在市"), table(), true).isEmpty());
}

TEST(CityTable, FirstLineContainingTheNameWins) {
    // "南市" is no city, but four prefecture lines contain it; the first in code
    // order (淮南市, before 济南市 and 渭南市) gives its units.
    const QStringList d = districtsOfCity(QStringLiteral("南市"), table(), true);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d, districtsOfCity(QStringLiteral("淮南市"), table(), true));
}

TEST(CityTable, MissingFileIsReported) {
    QStringList lines;
    QString error;
    EXPECT_FALSE(readCityTable("/nonexistent/cityarea.txt", lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A damaged cityarea.txt is refused with its reason instead of quietly giving
// cities no districts; the shipped table is whole.
TEST(CityTable, DamagedTablesAreRefusedWithTheirReason) {
    const QByteArray whole = embeddedCityTable();
    ASSERT_FALSE(whole.isEmpty());
    // This is the byte offset of 杭州市's GBK line. Cutting there ends cleanly on a line break, so
    // only the province count can reveal the truncation: the prefix holds 11 of the 31 province
    // lines.
    const qsizetype hangzhou = whole.indexOf(toGbk("330100 杭州市"));
    ASSERT_GT(hangzhou, 0);
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;  // empty: accepted
    } cases[] = {
        {"the shipped table", whole, {}},
        {"cut inside a line", whole.left(whole.size() / 2 + 3), "the file ends inside a line: it looks truncated"},
        {"cut at a line end", whole.left(hangzhou), "it holds 11 of the 31 provinces: it looks truncated"},
        {"empty", QByteArray(), "the file is empty"},
        {"not GBK", QByteArray("110000 \xFF\xFF\r\n"), "line 1 is not GBK text"},
        {"a line out of shape", toGbk("110000 北京市\r\n110100北京市\r\n"),
         "line 2 is not a six-digit code, a space and a name: \"110100北京市\""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath("cityarea.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // The list starts with one sentinel entry. A refused table must leave it as it is (size
        // 1), and an accepted one must replace it with the 3505 lines rather than append to it.
        QStringList lines{"kept"};
        QString error;
        EXPECT_EQ(readCityTable(path, lines, &error), c.reason.isEmpty()) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(lines.size(), c.reason.isEmpty() ? 3505 : 1) << c.name;
    }
}
