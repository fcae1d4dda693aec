#include "tasks/ResumePlan.h"

#include "tasks/DBconn.h"
#include "tasks/TaskList.h"
#include "tasks/TaskOutcome.h"

#include <QSet>

namespace vantorel {

namespace {

// Tasks the run report shows as ended by the service or the watchdog. A task
// cut off by a stop or by the browser going away has not ended, nor has one
// the service refused: a run stops early on a refusal (every key retired),
// and the task it was on is asked again once the key is mended.
QSet<QString> endedTasks(DBconn& store) {
    QSet<QString> ended;
    for (const DBconn::TaskRow& row : store.taskRows()) {
        const std::optional<TaskOutcome> outcome = outcomeFromName(row.outcome);
        if (!outcome || *outcome == TaskOutcome::Stopped || *outcome == TaskOutcome::BrowserGone ||
            *outcome == TaskOutcome::Refused)
            continue;
        ended.insert(districtTask(row.city, row.district, row.keyword));
    }
    return ended;
}

} // namespace

ResumePlan prepareResume(DBconn& store, const QString& savedCurrent) {
    const QSet<QString> ended = endedTasks(store);
    const QStringList claimed = store.claimedTasks();
    QStringList unfinished;
    for (const QString& task : claimed)
        if (!ended.contains(task))
            unfinished << task;
    ResumePlan plan;
    plan.requeued = unfinished.isEmpty() ? 0 : store.requeueClaimed(unfinished);
    // A task in the queue (claimed or put back by an earlier resume) is
    // claimed from there; only the never-queued first task is made current.
    if (!savedCurrent.isEmpty() && !ended.contains(savedCurrent) && !claimed.contains(savedCurrent) &&
        !store.waitingTasks().contains(savedCurrent))
        plan.firstTask = savedCurrent;
    return plan;
}

} // namespace vantorel
