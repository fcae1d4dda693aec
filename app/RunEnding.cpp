/*
 * Turns a run's closed task rows into its ending. Each row counts as a task, failed rows are
 * grouped by their short Chinese reason, and the most frequent reason names the failure in the
 * line. Without any failure, the line gives only the accepted count.
 */
#include "app/RunEnding.h"

#include "support/NetworkErrorText.h"

#include <QMap>

namespace vantorel {

bool outcomeIsFailure(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Finished:
    case TaskOutcome::NoResults:
    case TaskOutcome::Stopped:
        return false;
    case TaskOutcome::Watchdog:
    case TaskOutcome::Refused:
    case TaskOutcome::NetworkFailure:
    case TaskOutcome::BrowserGone:
    case TaskOutcome::PageChanged:
        return true;
    }
    // Reached only when outcome holds a value outside the listed enumerators, and such a value
    // counts as a failure.
    return true;
}

QString failureReason(const TaskReport& report) {
    switch (report.outcome) {
    case TaskOutcome::Refused:
        return report.detail.isEmpty() ? QStringLiteral("服务拒绝")
                                       : QStringLiteral("服务拒绝（%1）").arg(report.detail);
    case TaskOutcome::PageChanged:
        return report.detail.isEmpty() ? QStringLiteral("页面已改变")
                                       : QStringLiteral("页面已改变（%1）").arg(report.detail);
    case TaskOutcome::NetworkFailure:
        // In plain Chinese; the technical text stays in the report's detail
        // column.
        if (report.detail == kUnreadableAnswer)
            return report.detail;
        return report.detail.isEmpty() ? QStringLiteral("网络失败") : networkErrorText(report.detail);
    default:
        return outcomeLabel(report.outcome);
    }
}

RunEnding summarizeRun(const QList<TaskReport>& closed, const QString& acceptedCount) {
    RunEnding ending;
    QMap<QString, int> reasons;
    QStringList order; // first seen first, for ties
    for (const TaskReport& r : closed) {
        ++ending.tasks;
        if (!outcomeIsFailure(r.outcome))
            continue;
        ++ending.failed;
        const QString reason = failureReason(r);
        if (!reasons.contains(reason))
            order << reason;
        ++reasons[reason];
    }
    // Only a strictly greater count replaces the current reason, so ties keep the reason seen
    // first. For example, 网络失败 twice and then 服务拒绝 twice gives 网络失败, because order lists it first.
    for (const QString& reason : order)
        if (ending.reason.isEmpty() || reasons.value(reason) > reasons.value(ending.reason))
            ending.reason = reason;
    // With 6 rows of which 5 failed, all with a network failure, and acceptedCount 37, the line
    // reads 采集完成，共37条；6个任务中5个失败：网络失败.
    ending.line = ending.anyFailed() ? QStringLiteral("采集完成，共%1条；%2个任务中%3个失败：%4")
                                           .arg(acceptedCount)
                                           .arg(ending.tasks)
                                           .arg(ending.failed)
                                           .arg(ending.reason)
                                     : QStringLiteral("已完成（共%1条）").arg(acceptedCount);
    return ending;
}

} // namespace vantorel
