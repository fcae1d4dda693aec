// The run report's bookkeeping: what happened to every task of a run. A task
// is opened when it becomes current and closed when completion moves on, the
// run ends or the user stops it; in between, providers and the page bridge
// tell it about requests made, pages answered, listings received and
// accepted, a service's refusal and network failures. A closed task becomes
// a TaskReport row, which the owner stores; answers that arrive for a task
// already closed (late pages of a worker) are added to its row.
//
// Main thread only.
#pragma once

#include "tasks/TaskOutcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace vantorel {

// The detail of a failed request whose answer is not the service's data.
inline const QString kUnreadableAnswer = QStringLiteral("无法解析的应答");

struct TaskReport {
    std::uint64_t serial = 0;  // the task's serial within the program's runs
    QString provider;          // data-source label
    QString city, district, keyword;
    QDateTime started, ended;
    int requests = 0;  // pages or requests made
    int received = 0;  // listings the service delivered
    int accepted = 0;  // of those, kept by intake
    TaskOutcome outcome = TaskOutcome::Finished;
    QString detail;  // the refusal (status and message), the last network error, the
                     // step and element a changed page lacks, or the page's no-results notice
    bool answered = false;  // any answer of the service at all
    bool networkFailed = false;  // a request got no (readable) answer
    bool pageChanged = false;    // the page lacked an element a step needs
    bool waitedOut = false; // given up after waiting past the cap (engine/StallWait.h)
};

class TaskLedger {
public:
    // Called with every row when its task closes, and again when late
    // answers change a closed row.
    std::function<void(const TaskReport&)> onClosed;
    std::function<void(const TaskReport&)> onUpdated;

    // Lanes: 0 is the main lane; the two-lane services work a second task
    // in lane 1 at the same time. Each lane has at most one open task.
    void begin(std::uint64_t serial, const QString& provider, const QString& city, const QString& district,
               const QString& keyword, int lane = 0);
    // Closes the lane's open task (if any). endedBy: Stopped / BrowserGone
    // when the run ended under it, Finished for every other end; the outcome
    // is then read from what was reported.
    void close(TaskOutcome endedBy, int lane = 0);
    // Closes every lane's open task.
    void closeAll(TaskOutcome endedBy);

    void requestMade(std::uint64_t serial);
    // The service answered a request of the task with `received` listings.
    void answered(std::uint64_t serial, int received);
    // Intake kept one listing of the task.
    void acceptedOne(std::uint64_t serial);
    // The service refused; detail is its status and message.
    void refused(std::uint64_t serial, const QString& detail);
    // A request got no answer; error says why.
    void failed(std::uint64_t serial, const QString& error);
    // The page lacked an element one of its steps needs; detail names the
    // step and the element. The task ends as "page changed" unless listings
    // arrived, a refusal or a network failure explains it better.
    void pageChanged(std::uint64_t serial, const QString& detail);
    // The service said it has nothing for the search (its no-results notice,
    // an empty results area, a total of 0); notice is its words, if any.
    void noResults(std::uint64_t serial, const QString& notice);
    // The task is given up because its page or service kept it waiting too
    // long: it ends as Watchdog with the detail, whatever it received.
    void waitedOut(std::uint64_t serial, const QString& detail);


    // The lane's open task as reported so far; null when none is open.
    const TaskReport* openTask(int lane = 0) const {
        const auto it = open_.find(lane);
        return it == open_.end() ? nullptr : &it->second;
    }

    // Tasks closed so far and whether any of them was answered.
    bool anyAnswered() const;
    // Every row closed in this run, in the order closed.
    const QList<TaskReport>& closed() const { return closed_; }
    void clear();

private:
    TaskReport* find(std::uint64_t serial, bool* isOpen);
    static void settle(TaskReport& r, TaskOutcome endedBy);

    std::map<int, TaskReport> open_;  // lane -> its open task
    QList<TaskReport> closed_;
    std::map<std::uint64_t, TaskOutcome> endedBy_;  // closed serial -> how it ended
};

} // namespace vantorel
