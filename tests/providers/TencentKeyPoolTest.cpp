// The key pool: which key a request uses, how the service's statuses retire
// or slow a key, when a key retired for the day comes back, and the figures
// the run report shows.
#include "providers/TencentKeyPool.h"

#include <gtest/gtest.h>

using namespace vantorel;

namespace {
// The local day handed to every call; a key retired for the day is judged against it, and the
// next-day test adds one day to it.
const QDate kToday(2026, 12, 13);
// Three keys that differ only in their last four characters, so the figures and the summary can be
// checked to show that tail and never a whole key.
const QStringList kKeys = {"AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-K0001", "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-K0002",
                           "AAAAA-BBBBB-CCCCC-DDDDD-EEEEE-K0003"};
} // namespace

// Only 121 is healable by the next day and 120 only slows the key; 310 and an unlisted status such
// as 500 are blamed on the request, not the key.
TEST(TencentKeyPool, StatusesAreClassifiedByWhetherTheKeyCanHeal) {
    struct Case {
        int status;
        KeyVerdict verdict;
    } cases[] = {
        {0, KeyVerdict::Good},           {110, KeyVerdict::RetireForRun}, {112, KeyVerdict::RetireForRun},
        {190, KeyVerdict::RetireForRun}, {199, KeyVerdict::RetireForRun}, {311, KeyVerdict::RetireForRun},
        {121, KeyVerdict::RetireForDay}, {120, KeyVerdict::SlowDown},     {310, KeyVerdict::NotTheKey},
        {500, KeyVerdict::NotTheKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyTencentStatus(c.status), c.verdict) << c.status;
}

TEST(TencentKeyPool, KeysAreUsedInOrderAndARetiredKeyHandsOverToTheNext) {
    TencentKeyPool pool(kKeys);
    // A fresh pool keeps handing out the first key while it is good, which is why its figure later
    // counts three requests.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.acquire(0, kToday).index, 0);
    // Arguments are key index, service status, service message, current time in milliseconds and
    // the local day.
    EXPECT_EQ(pool.answer(0, 121, "此key每日调用量已达到上限", 0, kToday), KeyVerdict::RetireForDay);
    TencentKeyPool::Pick pick = pool.acquire(0, kToday);
    EXPECT_EQ(pick.index, 1);
    EXPECT_EQ(pick.key, kKeys[1]);
    pool.answer(1, 110, "请求来源未被授权", 0, kToday);
    EXPECT_EQ(pool.acquire(0, kToday).index, 2);
    // A refusal about the request leaves the key in use.
    EXPECT_EQ(pool.answer(2, 310, "请求参数信息有误", 0, kToday), KeyVerdict::NotTheKey);
    EXPECT_FALSE(pool.allRetired(kToday));
    pool.answer(2, 190, "无效的KEY", 0, kToday);
    // With the third key retired no key is left for today, so acquire answers index -1.
    EXPECT_TRUE(pool.allRetired(kToday));
    EXPECT_EQ(pool.acquire(0, kToday).index, -1);

    const QList<KeyFigure> figures = pool.figures();
    ASSERT_EQ(figures.size(), 3);
    EXPECT_EQ(figures[0].tail, "0001");
    EXPECT_EQ(figures[0].requests, 3);
    // The retired text is the status, a space, then the service's message.
    EXPECT_EQ(figures[0].retired, "121 此key每日调用量已达到上限");
    EXPECT_EQ(figures[1].requests, 1);
    EXPECT_EQ(figures[1].retired, "110 请求来源未被授权");
    EXPECT_EQ(figures[2].requests, 1);
    const QString summary = pool.retiredSummary();
    EXPECT_EQ(summary, "尾号0001（121 此key每日调用量已达到上限）；尾号0002（110 请求来源未被授权）；"
                       "尾号0003（190 无效的KEY）");
    for (const QString& key : kKeys)
        EXPECT_FALSE(summary.contains(key));
}

TEST(TencentKeyPool, TheDailyQuotaComesBackTheNextLocalDayAnUnauthorisedKeyDoesNot) {
    // Two keys, one retired for the day (121) and one for the run (112).
    TencentKeyPool pool(kKeys.mid(0, 2));
    pool.acquire(0, kToday);
    pool.answer(0, 121, "此key每日调用量已达到上限", 0, kToday);
    pool.acquire(0, kToday);
    pool.answer(1, 112, "IP未被授权", 0, kToday);
    EXPECT_TRUE(pool.allRetired(kToday));
    const QDate tomorrow = kToday.addDays(1);
    EXPECT_FALSE(pool.allRetired(tomorrow));
    // On the next day the first key is handed out again and its retired text is cleared, while the
    // 112 retirement stays.
    EXPECT_EQ(pool.acquire(0, tomorrow).index, 0);
    EXPECT_TRUE(pool.figures()[0].retired.isEmpty()) << "in use again";
    EXPECT_EQ(pool.figures()[1].retired, "112 IP未被授权");
}

TEST(TencentKeyPool, ThePerSecondLimitSlowsThatKeyAndTheOthersTakeTheGap) {
    TencentKeyPool pool(kKeys.mid(0, 2));
    EXPECT_EQ(pool.acquire(1000, kToday).index, 0);
    EXPECT_EQ(pool.answer(0, 120, "此key每秒请求量已达到上限", 1000, kToday), KeyVerdict::SlowDown);
    // The first 120 refusal sets the key's pause to kFirstPaceMs, counted from the answer's time
    // of 1000.
    EXPECT_EQ(pool.paceMs(0), TencentKeyPool::kFirstPaceMs);
    // The slowed key waits; the other one is used meanwhile.
    EXPECT_EQ(pool.acquire(1000, kToday).index, 1);
    pool.answer(1, 120, "此key每秒请求量已达到上限", 1000, kToday);
    // Both keys are paused now; the pick names key 0 with the rest of its pause, kFirstPaceMs
    // minus the 10 ms since 1000.
    TencentKeyPool::Pick wait = pool.acquire(1010, kToday);
    EXPECT_EQ(wait.index, 0);
    EXPECT_EQ(wait.waitMs, TencentKeyPool::kFirstPaceMs - 10);
    EXPECT_TRUE(wait.key.isEmpty()) << "no request is made while waiting";
    EXPECT_EQ(pool.acquire(1000 + TencentKeyPool::kFirstPaceMs, kToday).index, 0);
    // Each further refusal doubles the pause, up to its bound.
    for (int i = 0; i < 10; ++i)
        pool.answer(0, 120, "", 0, kToday);
    EXPECT_EQ(pool.paceMs(0), TencentKeyPool::kMaxPaceMs);
    // Only the two picks that handed out the key count as requests; the waiting pick at 1010 does
    // not.
    EXPECT_EQ(pool.figures()[0].requests, 2);
    EXPECT_TRUE(pool.figures()[0].retired.isEmpty());
}
