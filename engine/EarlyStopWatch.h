// Watches the tasks of a run as they close and says when the run should
// stop by itself because the service's page no longer matches: the first
// three tasks of a run, or five tasks in a row later, all ended "page changed"
// with the same step and missing element. A run that collects nothing for
// hours because one selector moved is worse than a run that stops and says so.
//
// Main thread only; one watch per run (reset at every start).
#pragma once

#include "engine/EarlyStop.h"
#include "engine/TaskLedger.h"

#include <optional>

namespace vantorel {

class EarlyStopWatch {
public:
    static constexpr int kFirstTasks = 3;
    static constexpr int kInARow = 5;

    void reset();
    // A task of the run has closed. Returns the early stop once the rule
    // holds (and only once per run). service is the service's caption.
    std::optional<EarlyStop> taskClosed(const TaskReport& report, const QString& service);

private:
    int closed_ = 0; // tasks closed in this run
    int streak_ = 0; // the latest tasks in a row with the same structural miss
    QString streakDetail_;
    bool fired_ = false;
};

} // namespace vantorel
