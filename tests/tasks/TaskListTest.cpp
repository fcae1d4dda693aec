/*
 * Tests TaskListBuilder, which turns the city and keyword memos and the ticked cities into task
 * strings of the form city@@@district@@@keyword. FakeInputs stands in for the dialog through the
 * TaskInputs interface. The builder is used in order: readInputs or initInputCity checks and
 * splits the input, expand walks the cities and keywords against a city table, and queue writes
 * the resulting list to a DBconn store. expand holds back the first city and keyword as the
 * current task and lists the rest. The provider number picks the traits that decide how entries
 * are split, whether the province is kept and whether districts are expanded.
 */
#include "support/Sqlite.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "providers/ProviderTable.h"
#include "tasks/TaskList.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Each override returns the field the test set. selectedCities gives ticked when asked for the
// province form and tickedBare otherwise, so a test can see which form the builder asked for.
struct FakeInputs : TaskInputs {
    QString cities, keywords;
    bool county = true;
    int provider = 3;
    QStringList ticked;  // as the dialog gives them with the province
    QStringList tickedBare;
    QString cityMemoText() const override { return cities; }
    QString keywordMemoText() const override { return keywords; }
    bool countyLevel() const override { return county; }
    int selectedProvider() const override { return provider; }
    QStringList selectedCities(bool withSheng) const override { return withSheng ? ticked : tickedBare; }
};

// Builds n distinct city names joined by line breaks, for the 100-item limit checks.
QString lines(int n) {
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("城市%1").arg(i);
    return l.join('\n');
}

// A two-city table with two districts each.
const QStringList kSmallTable = {"330000 浙江省", "330100 A市", "330101 市辖区", "330102 d1区", "330103 d2区",
                                 "330200 B市", "330201 市辖区", "330202 d1区", "330203 d2区", "330300 C市"};

} // namespace

// The first city and keyword, "A市@@@@@@x", is not queued but returned as currentCity and
// currentKeyword. Cities form the outer loop and keywords the inner one. Each pair gives its
// whole-city task first and then one task per district, with 市辖区 skipped.
TEST(TaskList, ExampleQueueOfTwoCitiesAndTwoKeywords) {
    FakeInputs in;
    in.cities = "A市\nB市";
    in.keywords = "x\ny";
    TaskListBuilder builder;
    test::MessageCapture messages;
    ASSERT_TRUE(builder.readInputs(in, providerTraits(in.provider), nullptr));
    const TaskExpansion e = builder.expand(providerTraits(3), true, kSmallTable);
    EXPECT_EQ(e.currentCity, "A市");
    EXPECT_EQ(e.currentKeyword, "x");
    EXPECT_EQ(e.queued, (QStringList{"A市@@@d1区@@@x", "A市@@@d2区@@@x", "A市@@@@@@y", "A市@@@d1区@@@y",
                                     "A市@@@d2区@@@y", "B市@@@@@@x", "B市@@@d1区@@@x", "B市@@@d2区@@@x",
                                     "B市@@@@@@y", "B市@@@d1区@@@y", "B市@@@d2区@@@y"}));
    EXPECT_TRUE(messages.messages.isEmpty());

    // The same inputs with Gaode or Tianditu: whole-city tasks only.
    for (int provider : {1, 7}) {
        // Providers 1 and 7 get whole-city tasks only, even with the county flag set: 2 cities × 2
        // keywords make 4 tasks, and holding back the current one leaves 3.
        const TaskExpansion g = builder.expand(providerTraits(provider), true, kSmallTable);
        EXPECT_EQ(g.queued, (QStringList{"A市@@@@@@y", "B市@@@@@@x", "B市@@@@@@y"}));
    }
}

// After queue, the stale task is no longer returned. C市 has no district lines in kSmallTable, so
// with x held back only its whole-city task for y is queued.
TEST(TaskList, QueueWritesTheExpansionInOrder) {
    QTemporaryDir dir;
    DBconn store(dir.filePath("qmr.db"));
    store.initDB();
    store.addKeyword(3, {"stale@@@@@@task"});
    FakeInputs in;
    in.cities = "C市";
    in.keywords = "x\ny";
    TaskListBuilder builder;
    ASSERT_TRUE(builder.readInputs(in, providerTraits(in.provider), nullptr));
    const TaskExpansion e = builder.expand(providerTraits(3), true, kSmallTable);
    TaskListBuilder::queue(store, 3, e);
    EXPECT_EQ(store.peekKeywordWithRetry(), (QStringList{"C市@@@@@@y", "3"}));
    EXPECT_EQ(store.peekKeywordWithRetry(), std::nullopt);
}

// Each case uses a fresh builder and checks both the result and the exact message. The limit is
// 100 items, whether they sit on separate lines or on one line split by ASCII or full-width
// commas, and a trailing line break adds no item.
TEST(TaskList, InputChecksInOrderWithTheirMessages) {
    struct Case {
        const char* name;
        QString cities, keywords;
        QStringList ticked;
        bool ok;
        QString message;
    } cases[] = {
        {"100 city lines accepted", lines(100), "x", {}, true, ""},
        {"101 city lines refused", lines(101), "x", {}, false, "输入太多城市，超过了100个"},
        {"101 lines refused with ticked cities", lines(101), "x", {"河北省 石家庄市"}, false, "输入太多城市，超过了100个"},
        {"101 cities on one line refused", lines(101).replace("\n", ","), "x", {}, false, "输入太多城市，超过了100个"},
        {"100 cities on one line accepted", lines(100).replace("\n", "，"), "x", {}, true, ""},
        {"101 keywords on one line refused", "杭州", lines(101).replace("\n", ","), {}, false,
         "输入太多关键词，超过了100个"},
        {"101 keyword lines refused", "杭州", lines(101), {}, false, "输入太多关键词，超过了100个"},
        {"no city", " \n\n ", "x", {}, false, "请选择城市或者输入城市"},
        {"no keyword", "杭州", "\n", {}, false, "请输入关键词"},
        {"ticked city alone is enough", "", "x", {"河北省 石家庄市"}, true, ""},
        {"trailing line break adds no line", lines(100) + "\n", "x", {}, true, ""},
        {"separator in a city", "杭州@@@市", "x", {}, false, "城市或关键词中不能含有“@@@”：杭州@@@市"},
        {"separator in a keyword", "杭州", "餐@@@饮", {}, false, "城市或关键词中不能含有“@@@”：餐@@@饮"},
        // Found by fuzzing: the task string would split in the wrong place.
        {"city ending in @", "杭州@@", "x", {}, false, "城市不能以“@”结尾：杭州@@"},
        {"keyword starting with @ splits right", "杭州", "@餐饮@", {}, true, ""},
    };
    for (const auto& c : cases) {
        FakeInputs in;
        in.cities = c.cities;
        in.keywords = c.keywords;
        in.ticked = c.ticked;
        TaskListBuilder builder;
        QString error;
        EXPECT_EQ(builder.readInputs(in, providerTraits(in.provider), &error), c.ok) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

// Entries are split at line breaks and at both comma widths, and empty pieces are dropped.
// Providers 1 and 5 also remove spaces inside an entry, providers 2, 3, 4 and 7 keep them, and
// provider 6 reduces the entry to a city name the way extractCityName does.
TEST(TaskList, CityEntriesBySeparatorAndProvider) {
    struct Case {
        int provider;
        QString memo;
        QStringList expected;
    } cases[] = {
        {3, "杭州市，宁波市\r\n\r\n温州市,  ", {"杭州市", "宁波市", "温州市"}},
        {1, " 浙江 杭州 ", {"浙江杭州"}},
        {5, "浙江 杭州", {"浙江杭州"}},
        {3, " 浙江 杭州 ", {"浙江 杭州"}},
        {2, "浙江 杭州", {"浙江 杭州"}},
        {4, "浙江 杭州", {"浙江 杭州"}},
        {7, "浙江 杭州", {"浙江 杭州"}},
        {6, "浙江杭州市", {"杭州市"}},
        {6, "浙江 杭州", {"杭州"}},
        {6, "杭州", {"杭州"}},
        // Reduces to nothing: dropped rather than queued as an empty city.
        {6, "黑龙江哈尔滨", {}},
    };
    for (const auto& c : cases) {
        FakeInputs in;
        in.provider = c.provider;
        in.cities = c.memo;
        TaskListBuilder builder;
        QString error;
        ASSERT_TRUE(builder.initInputCity(in, providerTraits(in.provider), &error));
        EXPECT_EQ(builder.cityList(), c.expected) << c.provider << " " << c.memo.toStdString();
    }
}

// Ticked cities come before the memo's cities. Providers 1, 5 and 6 ask for them without the
// province, and providers 2, 3, 4 and 7 ask for them with it.
TEST(TaskList, TickedCitiesComeFirstWithProvinceOnlyWhereItBelongs) {
    FakeInputs in;
    in.ticked = {"河北省 石家庄市", "北京市"};
    in.tickedBare = {"石家庄市", "北京市"};
    in.cities = "杭州市";
    for (int provider : {2, 3, 4, 7}) {
        in.provider = provider;
        TaskListBuilder builder;
        QString error;
        ASSERT_TRUE(builder.initInputCity(in, providerTraits(in.provider), &error));
        EXPECT_EQ(builder.cityList(), (QStringList{"河北省 石家庄市", "北京市", "杭州市"})) << provider;
    }
    for (int provider : {1, 5, 6}) {
        in.provider = provider;
        TaskListBuilder builder;
        QString error;
        ASSERT_TRUE(builder.initInputCity(in, providerTraits(in.provider), &error));
        EXPECT_EQ(builder.cityList(), (QStringList{"石家庄市", "北京市", "杭州市"})) << provider;
    }
}

// With the shipped table, the memo entry keeps its province prefix in every task and the keyword
// is trimmed. With counties, 杭州市 has 13 units; adding the whole-city task and holding it back as
// current leaves 13 queued, and without counties 9 are queued.
TEST(TaskList, RealTableExpansionOfAProvinceEntry) {
    QStringList table;
    ASSERT_TRUE(readCityTable(test::sourceDir() + "/assets/cityarea.txt", table));
    FakeInputs in;
    in.cities = "浙江省 杭州市";
    in.keywords = " 餐饮 ";
    TaskListBuilder builder;
    ASSERT_TRUE(builder.readInputs(in, providerTraits(in.provider), nullptr));
    const TaskExpansion withCounties = builder.expand(providerTraits(3), true, table);
    EXPECT_EQ(withCounties.currentCity, "浙江省 杭州市");
    EXPECT_EQ(withCounties.currentKeyword, "餐饮");
    EXPECT_EQ(withCounties.queued.size(), 13);
    EXPECT_EQ(withCounties.queued.first(), "浙江省 杭州市@@@上城区@@@餐饮");
    EXPECT_EQ(builder.expand(providerTraits(3), false, table).queued.size(), 9);
}
