// How a task of a run ended, and the two ways of writing it: the label the
// window shows ("完成", "服务拒绝", ...) and the name the store and the
// collector's report keep ("finished", "refused", ...). The engine records
// outcomes; the report dialog reads them back from the store by name.
#pragma once

#include <QString>
#include <optional>

namespace vantorel {

enum class TaskOutcome {
    Finished,       // the service answered with listings until it had no more
    NoResults,      // the service answered, with nothing
    Watchdog,       // given up by the stall watchdog without any answer
    Refused,        // the service refused the request (bad or over-quota key...)
    NetworkFailure, // no answer: HTTP errors, time-outs, unreachable service
    BrowserGone,    // the browser went away under the task
    Stopped,        // the run was stopped before the task ended
    PageChanged,    // the service's page no longer has an element a step needs
};

// The outcome as the report shows it ("完成", "无结果", ...) and as the
// store and the collector's CSV write it ("finished", "no results", ...).
QString outcomeLabel(TaskOutcome outcome);
QString outcomeName(TaskOutcome outcome);

// The outcome of a stored name; nothing for a name that is no outcome.
std::optional<TaskOutcome> outcomeFromName(const QString& name);
// The label for a stored name. Besides the outcomes, the store holds
// "not started" for the tasks an interrupted collector run never reached
// ("未开始"); any other name is shown as it is.
QString outcomeLabelForName(const QString& name);

} // namespace vantorel
