// Which refusals stop a run at once and what the user is told.
#include "providers/ServiceRefusal.h"

#include <gtest/gtest.h>

using namespace vantorel;

// tencentRefusalStatus reads the status field of the reply. It gives nothing for status 0 or for
// text that is not JSON. Of the statuses checked, only 120 and 122 count as transient.
TEST(ServiceRefusal, TencentStatusesThatWaitingHealsAreRetriedTheRestStopTheRun) {
    EXPECT_EQ(tencentRefusalStatus(R"({"status":311,"message":"key格式错误"})"), 311);
    EXPECT_EQ(tencentRefusalStatus(R"({"status":0,"message":"query ok"})"), std::nullopt);
    EXPECT_EQ(tencentRefusalStatus("not json"), std::nullopt);
    EXPECT_TRUE(tencentRefusalIsTransient(120));
    EXPECT_TRUE(tencentRefusalIsTransient(122));
    for (int lasting : {110, 111, 112, 113, 121, 199, 311})
        EXPECT_FALSE(tencentRefusalIsTransient(lasting)) << lasting;

    // The service's message appears inside the parentheses. When it is empty, the status takes its
    // place, as 199 shows. Every stop is flagged as a key problem, names 腾讯地图, and carries a
    // detail that starts with the status number.
    const struct {
        int status;
        const char* message;
        const char* expected;
    } cases[] = {
        {311, "key格式错误", "腾讯地图拒绝了Key（key格式错误），请在参数设置中检查"},
        {112, "IP未被授权",
         "腾讯地图拒绝了本机的IP地址（IP未被授权），请在腾讯位置服务控制台中为Key授权本机IP，"
         "或在参数设置中更换Key"},
        {121, "此key每日调用量已达到上限",
         "腾讯地图的Key今日调用量已用完（此key每日调用量已达到上限），"
         "请明天再试或在参数设置中更换Key"},
        {199, "", "腾讯地图拒绝了Key（状态199），请在参数设置中检查"},
    };
    for (const auto& c : cases) {
        const EarlyStop stop = tencentRefusalStop(c.status, QString::fromUtf8(c.message));
        EXPECT_EQ(stop.message, QString::fromUtf8(c.expected)) << c.status;
        EXPECT_TRUE(stop.keyProblem);
        EXPECT_EQ(stop.service, "腾讯地图");
        EXPECT_TRUE(stop.detail.startsWith(QString::number(c.status))) << c.status;
    }
}

// Key, platform, security-code and daily-limit infos are lasting. Rate-limit, unavailable and
// empty infos are not. The stop message quotes the info in parentheses, and the daily-limit info
// gets the used-up wording.
TEST(ServiceRefusal, GaodeInfosThatWaitingHealsDoNotStopTheRun) {
    for (const char* lasting :
         {"INVALID_USER_KEY", "USERKEY_PLAT_NOMATCH", "INVALID_USER_SCODE", "DAILY_QUERY_OVER_LIMIT"})
        EXPECT_TRUE(gaodeRefusalIsLasting(QString::fromLatin1(lasting))) << lasting;
    for (const char* healing : {"CUQPS_HAS_EXCEEDED_THE_LIMIT", "SERVICE_NOT_AVAILABLE", ""})
        EXPECT_FALSE(gaodeRefusalIsLasting(QString::fromLatin1(healing))) << healing;
    EXPECT_EQ(gaodeRefusalStop("INVALID_USER_KEY").message,
              "高德地图拒绝了Key（INVALID_USER_KEY），请检查Key和安全密钥");
    EXPECT_TRUE(gaodeRefusalStop("DAILY_QUERY_OVER_LIMIT").message.contains("今日调用量已用完"));
}
