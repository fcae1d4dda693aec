#include "engine/TaskLedger.h"

namespace vantorel {

QString outcomeLabel(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Finished: return QStringLiteral("完成");
    case TaskOutcome::NoResults: return QStringLiteral("无结果");
    case TaskOutcome::Watchdog: return QStringLiteral("无响应放弃");
    case TaskOutcome::Refused: return QStringLiteral("服务拒绝");
    case TaskOutcome::NetworkFailure: return QStringLiteral("网络失败");
    case TaskOutcome::BrowserGone: return QStringLiteral("浏览器退出");
    case TaskOutcome::Stopped: return QStringLiteral("已停止");
    }
    return {};
}

QString outcomeName(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Finished: return QStringLiteral("finished");
    case TaskOutcome::NoResults: return QStringLiteral("no results");
    case TaskOutcome::Watchdog: return QStringLiteral("watchdog");
    case TaskOutcome::Refused: return QStringLiteral("refused");
    case TaskOutcome::NetworkFailure: return QStringLiteral("network failure");
    case TaskOutcome::BrowserGone: return QStringLiteral("browser gone");
    case TaskOutcome::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

void TaskLedger::begin(std::uint64_t serial, const QString& provider, const QString& city, const QString& district,
                       const QString& keyword) {
    close(TaskOutcome::Finished);
    current_ = TaskReport{};
    current_.serial = serial;
    current_.provider = provider;
    current_.city = city;
    current_.district = district;
    current_.keyword = keyword;
    current_.started = QDateTime::currentDateTime();
    open_ = true;
}

// What a task's row says follows from what was reported, in this order: a
// refusal is the service's answer; an end the run forced (stop, browser)
// says so; listings received mean the task was served; with none, a failed
// request may have hidden them, so that is a network failure; then an empty
// answer; and a task that got no answer at all was given up.
void TaskLedger::settle(TaskReport& r, TaskOutcome endedBy) {
    if (r.outcome == TaskOutcome::Refused && !r.detail.isEmpty())
        return;
    if (endedBy == TaskOutcome::Stopped || endedBy == TaskOutcome::BrowserGone)
        r.outcome = endedBy;
    else if (r.received == 0 && !r.detail.isEmpty())
        r.outcome = TaskOutcome::NetworkFailure;
    else if (r.received > 0)
        r.outcome = TaskOutcome::Finished;
    else if (r.answered)
        r.outcome = TaskOutcome::NoResults;
    else
        r.outcome = TaskOutcome::Watchdog;
}

void TaskLedger::close(TaskOutcome endedBy) {
    if (!open_)
        return;
    open_ = false;
    current_.ended = QDateTime::currentDateTime();
    settle(current_, endedBy);
    endedBy_[current_.serial] = endedBy;
    closed_.append(current_);
    if (onClosed)
        onClosed(current_);
}

TaskReport* TaskLedger::find(std::uint64_t serial) {
    if (open_ && current_.serial == serial)
        return &current_;
    for (qsizetype i = closed_.size() - 1; i >= 0; --i)
        if (closed_[i].serial == serial)
            return &closed_[i];
    return nullptr;
}

void TaskLedger::requestMade(std::uint64_t serial) {
    if (TaskReport* r = find(serial))
        ++r->requests;
}

bool TaskLedger::anyAnswered() const {
    if (open_ && current_.answered)
        return true;
    for (const TaskReport& r : closed_)
        if (r.answered)
            return true;
    return false;
}

void TaskLedger::acceptedOne(std::uint64_t serial) {
    TaskReport* r = find(serial);
    if (!r)
        return;
    ++r->accepted;
    if ((r != &current_ || !open_) && onUpdated)
        onUpdated(*r);
}

void TaskLedger::answered(std::uint64_t serial, int received) {
    TaskReport* r = find(serial);
    if (!r)
        return;
    r->answered = true;
    r->received += received;
    if (r != &current_ || !open_) {
        // A late page of a closed task: its row changes.
        settle(*r, endedBy_[serial]);
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::refused(std::uint64_t serial, const QString& detail) {
    TaskReport* r = find(serial);
    if (!r)
        return;
    // A refusal is not an answer to the search: a run of refusals is a run
    // the service never answered.
    r->outcome = TaskOutcome::Refused;
    r->detail = detail;
    if (r != &current_ || !open_) {
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::failed(std::uint64_t serial, const QString& error) {
    TaskReport* r = find(serial);
    if (!r || r->outcome == TaskOutcome::Refused)
        return;
    r->detail = error;
    if (r != &current_ || !open_) {
        settle(*r, endedBy_[serial]);
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::clear() {
    open_ = false;
    closed_.clear();
    endedBy_.clear();
}

} // namespace vantorel
