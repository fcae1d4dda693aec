/*
 * Converts each task outcome to the label the window shows and to the name the store keeps, and
 * converts stored names back. outcomeFromName finds an outcome by trying every enumerator's name
 * in turn, so a name comes back to the same outcome only while outcomeName gives each of the eight
 * a distinct name. outcomeLabelForName builds on it for the report and adds the one stored name
 * that is not an outcome.
 */
#include "tasks/TaskOutcome.h"

namespace vantorel {

QString outcomeLabel(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Finished:
        return QStringLiteral("完成");
    case TaskOutcome::NoResults:
        return QStringLiteral("无结果");
    case TaskOutcome::Watchdog:
        return QStringLiteral("无响应放弃");
    case TaskOutcome::Refused:
        return QStringLiteral("服务拒绝");
    case TaskOutcome::NetworkFailure:
        return QStringLiteral("网络失败");
    case TaskOutcome::BrowserGone:
        return QStringLiteral("浏览器退出");
    case TaskOutcome::Stopped:
        return QStringLiteral("已停止");
    case TaskOutcome::PageChanged:
        return QStringLiteral("页面已改变");
    }
    // Reached only for a value outside the eight enumerators; such a value gets an empty label, as
    // it gets an empty name below.
    return {};
}

QString outcomeName(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Finished:
        return QStringLiteral("finished");
    case TaskOutcome::NoResults:
        return QStringLiteral("no results");
    case TaskOutcome::Watchdog:
        return QStringLiteral("watchdog");
    case TaskOutcome::Refused:
        return QStringLiteral("refused");
    case TaskOutcome::NetworkFailure:
        return QStringLiteral("network failure");
    case TaskOutcome::BrowserGone:
        return QStringLiteral("browser gone");
    case TaskOutcome::Stopped:
        return QStringLiteral("stopped");
    case TaskOutcome::PageChanged:
        return QStringLiteral("page changed");
    }
    return {};
}

// The comparison is exact and case-sensitive: "Finished" or "finished " matches nothing and yields
// nullopt.
std::optional<TaskOutcome> outcomeFromName(const QString& name) {
    for (TaskOutcome o :
         {TaskOutcome::Finished, TaskOutcome::NoResults, TaskOutcome::Watchdog, TaskOutcome::Refused,
          TaskOutcome::NetworkFailure, TaskOutcome::BrowserGone, TaskOutcome::Stopped, TaskOutcome::PageChanged})
        if (outcomeName(o) == name)
            return o;
    return std::nullopt;
}

QString outcomeLabelForName(const QString& name) {
    if (const std::optional<TaskOutcome> o = outcomeFromName(name))
        return outcomeLabel(*o);
    if (name == QLatin1String("not started"))
        return QStringLiteral("未开始");
    // Unknown names pass through unchanged, so an empty name also shows as empty.
    return name;
}

} // namespace vantorel
