// How a run ended, in one line both programs say: the window in its status
// bar (with a link to the run report), the collector on standard error and
// in its exit status. A run whose tasks all finished or had no results ends
// "已完成（共37条）"; one with failed tasks says how many and why:
// "采集完成，共37条；6个任务中5个失败：网络失败".
//
// Pure functions over the run report's rows; any thread.
#pragma once

#include "engine/TaskLedger.h"

#include <QList>
#include <QString>

namespace vantorel {

struct RunEnding {
    int tasks = 0;  // tasks of the run that ended (stopped ones included)
    int failed = 0; // of those, ended neither with listings nor with "no results"
    // The most frequent failure, in Chinese ("网络失败", "服务拒绝（311 key格式错误）").
    QString reason;
    // The line to show: "已完成（共N条）" or "采集完成，共N条；T个任务中F个失败：reason".
    QString line;
    bool anyFailed() const { return failed > 0; }
};

// Whether a task's outcome is a failure: given up, refused, no answer, a
// changed page or a browser that went away. A task the user's stop cut off
// is not (the run was stopped, nothing failed).
bool outcomeIsFailure(TaskOutcome outcome);

// What a failed task's row says in a few Chinese words, for the ending line;
// the technical detail stays in the report.
QString failureReason(const TaskReport& report);

// The ending of a run that ran out of tasks, from its closed rows and the
// accepted-record count as the window shows it.
RunEnding summarizeRun(const QList<TaskReport>& closed, const QString& acceptedCount);

} // namespace vantorel
