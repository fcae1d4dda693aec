#include "engine/TaskLedger.h"

namespace vantorel {

void TaskLedger::begin(std::uint64_t serial, const QString& provider, const QString& city, const QString& district,
                       const QString& keyword, int lane) {
    close(TaskOutcome::Finished, lane);
    TaskReport r;
    r.serial = serial;
    r.provider = provider;
    r.city = city;
    r.district = district;
    r.keyword = keyword;
    r.started = QDateTime::currentDateTime();
    open_[lane] = r;
}

// What a task's row says follows from what was reported, in this order: a
// refusal is the service's answer; an end the run forced (stop, browser)
// says so; listings received mean the task was served; with none, a failed
// request may have hidden them, so that is a network failure (a page that
// failed to load also lacks its elements: the failure is the cause); then a
// page that no longer has what a step needs; then an empty answer; and a
// task that got no answer at all was given up.
void TaskLedger::settle(TaskReport& r, TaskOutcome endedBy) {
    if (r.outcome == TaskOutcome::Refused && !r.detail.isEmpty())
        return;
    if (endedBy == TaskOutcome::Stopped || endedBy == TaskOutcome::BrowserGone)
        r.outcome = endedBy;
    else if (r.waitedOut)
        r.outcome = TaskOutcome::Watchdog;
    else if (r.received > 0)
        r.outcome = TaskOutcome::Finished;
    else if (r.networkFailed)
        r.outcome = TaskOutcome::NetworkFailure;
    else if (r.pageChanged)
        r.outcome = TaskOutcome::PageChanged;
    else if (r.answered)
        r.outcome = TaskOutcome::NoResults;
    else
        r.outcome = TaskOutcome::Watchdog;
}

void TaskLedger::close(TaskOutcome endedBy, int lane) {
    const auto it = open_.find(lane);
    if (it == open_.end())
        return;
    TaskReport r = it->second;
    open_.erase(it);
    r.ended = QDateTime::currentDateTime();
    settle(r, endedBy);
    endedBy_[r.serial] = endedBy;
    closed_.append(r);
    if (onClosed)
        onClosed(r);
}

void TaskLedger::closeAll(TaskOutcome endedBy) {
    while (!open_.empty())
        close(endedBy, open_.begin()->first);
}

TaskReport* TaskLedger::find(std::uint64_t serial, bool* isOpen) {
    for (auto& [lane, r] : open_)
        if (r.serial == serial) {
            *isOpen = true;
            return &r;
        }
    *isOpen = false;
    for (qsizetype i = closed_.size() - 1; i >= 0; --i)
        if (closed_[i].serial == serial)
            return &closed_[i];
    return nullptr;
}

void TaskLedger::requestMade(std::uint64_t serial) {
    bool isOpen = false;
    if (TaskReport* r = find(serial, &isOpen))
        ++r->requests;
}

bool TaskLedger::anyAnswered() const {
    for (const auto& [lane, r] : open_)
        if (r.answered)
            return true;
    for (const TaskReport& r : closed_)
        if (r.answered)
            return true;
    return false;
}

void TaskLedger::acceptedOne(std::uint64_t serial) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r)
        return;
    ++r->accepted;
    if (!isOpen && onUpdated)
        onUpdated(*r);
}

void TaskLedger::answered(std::uint64_t serial, int received) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r)
        return;
    r->answered = true;
    r->received += received;
    if (!isOpen) {
        // A late page of a closed task: its row changes.
        settle(*r, endedBy_[serial]);
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::refused(std::uint64_t serial, const QString& detail) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r)
        return;
    // A refusal is not an answer to the search: a run of refusals is a run
    // the service never answered.
    r->outcome = TaskOutcome::Refused;
    r->detail = detail;
    if (!isOpen) {
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::failed(std::uint64_t serial, const QString& error) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r || r->outcome == TaskOutcome::Refused)
        return;
    r->detail = error;
    r->networkFailed = true;
    if (!isOpen) {
        settle(*r, endedBy_[serial]);
        if (onUpdated)
            onUpdated(*r);
    }
}

void TaskLedger::pageChanged(std::uint64_t serial, const QString& detail) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    // Only the task's own page speaks for it, while the task is open; a
    // network failure already says why the page lacks its elements.
    if (!r || !isOpen || r->networkFailed || r->outcome == TaskOutcome::Refused || r->pageChanged)
        return;
    r->pageChanged = true;
    r->detail = detail;
}

void TaskLedger::noResults(std::uint64_t serial, const QString& notice) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r || !isOpen)
        return;
    r->answered = true;
    if (r->detail.isEmpty() && !r->networkFailed && !r->pageChanged)
        r->detail = notice;
}

void TaskLedger::waitedOut(std::uint64_t serial, const QString& detail) {
    bool isOpen = false;
    TaskReport* r = find(serial, &isOpen);
    if (!r || !isOpen)
        return;
    r->waitedOut = true;
    if (r->outcome != TaskOutcome::Refused)
        r->detail = detail;
}

void TaskLedger::clear() {
    open_.clear();
    closed_.clear();
    endedBy_.clear();
}

} // namespace vantorel
