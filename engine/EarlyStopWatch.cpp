/*
 * Counts a run's closed tasks and the current streak of page-changed tasks that share one detail.
 * A different detail starts a new streak at 1, and any other counted outcome resets it to 0. For
 * example, three page-changed tasks from the start give closed 3 and streak 3, which fires. If an
 * ordinary task came first, closed would be 4 and five in a row would be needed. fired_ limits the
 * stop to one per run.
 */
#include "engine/EarlyStopWatch.h"

namespace vantorel {

void EarlyStopWatch::reset() {
    *this = EarlyStopWatch();
}

std::optional<EarlyStop> EarlyStopWatch::taskClosed(const TaskReport& report, const QString& service) {
    // A task the user's stop cut off says nothing about the page.
    if (report.outcome == TaskOutcome::Stopped || report.outcome == TaskOutcome::BrowserGone)
        return std::nullopt;
    ++closed_;
    if (report.outcome == TaskOutcome::PageChanged) {
        if (streak_ > 0 && report.detail == streakDetail_) {
            ++streak_;
        } else {
            streak_ = 1;
            streakDetail_ = report.detail;
        }
    } else {
        streak_ = 0;
        streakDetail_.clear();
    }
    const bool fromTheStart = streak_ == closed_ && streak_ >= kFirstTasks;
    // Once fired_ is set, every later call returns nothing until reset.
    if (fired_ || !(fromTheStart || streak_ >= kInARow))
        return std::nullopt;
    fired_ = true;
    EarlyStop stop;
    stop.service = service;
    stop.detail = streakDetail_;
    stop.message =
        QStringLiteral("%1的页面已改变（%2），连续%3个任务无法采集，已自动停止。请更新本软件后再试")
            .arg(service, streakDetail_)
            .arg(streak_);
    return stop;
}

} // namespace vantorel
