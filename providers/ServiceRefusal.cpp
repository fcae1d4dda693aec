/*
 * Turns refusal answers from the Tencent and AMap services into decisions: whether a refusal is
 * one at all, whether it heals by waiting, and the EarlyStop that tells the user which part was
 * refused.
 */
#include "providers/ServiceRefusal.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vantorel {

namespace {
// Per-second limits of the key and of the calling address.
constexpr int kKeyPerSecondLimit = 120;
constexpr int kAddressPerSecondLimit = 122;
constexpr int kUnauthorisedAddress = 112;
constexpr int kDailyQuota = 121;
} // namespace

std::optional<int> tencentRefusalStatus(const QString& answer) {
    // Text that is not JSON, or not a JSON object, yields an empty object, so no status is found
    // and the answer is not a refusal.
    const QJsonObject root = QJsonDocument::fromJson(answer.toUtf8()).object();
    const QJsonValue status = root.value(QLatin1String("status"));
    // Only a numeric status counts; 0 is the success status.
    if (!status.isDouble() || status.toInt() == 0)
        return std::nullopt;
    return status.toInt();
}

bool tencentRefusalIsTransient(int status) {
    return status == kKeyPerSecondLimit || status == kAddressPerSecondLimit;
}

EarlyStop tencentRefusalStop(int status, const QString& serviceMessage) {
    EarlyStop stop;
    stop.service = QStringLiteral("腾讯地图");
    stop.detail = QStringLiteral("%1 %2").arg(status).arg(serviceMessage);
    stop.keyProblem = true;
    // With no service message the status alone is shown, for example 状态112.
    const QString words = serviceMessage.isEmpty() ? QStringLiteral("状态%1").arg(status) : serviceMessage;
    if (status == kUnauthorisedAddress)
        stop.message =
            QStringLiteral("腾讯地图拒绝了本机的IP地址（%1），请在腾讯位置服务控制台中为Key授权本机IP，"
                           "或在参数设置中更换Key")
                .arg(words);
    else if (status == kDailyQuota)
        stop.message =
            QStringLiteral("腾讯地图的Key今日调用量已用完（%1），请明天再试或在参数设置中更换Key").arg(words);
    else
        stop.message = QStringLiteral("腾讯地图拒绝了Key（%1），请在参数设置中检查").arg(words);
    return stop;
}

bool gaodeRefusalIsLasting(const QString& info) {
    static const QStringList healing = {
        QStringLiteral("CUQPS_HAS_EXCEEDED_THE_LIMIT"), QStringLiteral("ACCESS_TOO_FREQUENT"),
        QStringLiteral("SERVICE_NOT_AVAILABLE"), QStringLiteral("SERVICE_RESPONSE_ERROR"),
        QStringLiteral("UNKNOWN_ERROR")};
    // An empty info is never lasting, so an answer without an info does not stop the run.
    return !info.isEmpty() && !healing.contains(info);
}

EarlyStop gaodeRefusalStop(const QString& info) {
    EarlyStop stop;
    stop.service = QStringLiteral("高德地图");
    stop.detail = info;
    stop.keyProblem = true;
    // Only the daily quota gets its own wording; every other lasting info falls under the general
    // key message.
    stop.message = info == QLatin1String("DAILY_QUERY_OVER_LIMIT")
                       ? QStringLiteral("高德地图的Key今日调用量已用完（%1），请明天再试或更换Key").arg(info)
                       : QStringLiteral("高德地图拒绝了Key（%1），请检查Key和安全密钥").arg(info);
    return stop;
}

} // namespace vantorel
