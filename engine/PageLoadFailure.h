// What a failed page load means for a run. A page-driven task whose page
// never arrives (the service unreachable, its certificate refused, an error
// status for the page itself) cannot make progress: it ends at once as a
// network failure with the browser's reason as its detail, instead of being
// given up by the watchdog later without one. Failures of a page's own
// requests (scripts, images, searches) leave the task alone; the watchdog
// and the provider judge those by what the page does.
//
// Main thread only; reads the run state, changes nothing.
#pragma once

#include <QString>

namespace vantorel {

struct RunState;

// The lanes of a run: the primary browser's task, and the secondary
// browser's task of the two-lane services.
enum class PageLane { Main, Second };

// The detail to record when a failed load of the lane's browser ends the
// lane's current task: "<reason> (<url>)", or just the reason without a URL.
// Empty when the failure ends nothing: not the main frame, no run or no
// provider that drives pages, no task in the lane (the queue done), or a
// secondary browser whose provider has no second lane.
QString taskEndingLoadFailure(const RunState& state, PageLane lane, const QString& url, const QString& reason,
                              bool isMainFrame);

} // namespace vantorel
