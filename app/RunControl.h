// Run control: the engine behind "开始采集", "停止采集" and "清空" and the timer
// tick that drives the active provider. It has no widgets: the main window
// and the command-line collector both drive it through RunInputs/RunView.
//
// A run is active exactly while isRunning() (the window mirrors it in the
// stop button). Ticks never overlap. Main thread only.
#pragma once

#include "app/RunInputs.h"
#include "engine/PageLoadFailure.h"
#include "engine/EarlyStopWatch.h"
#include "engine/RunState.h"
#include "engine/StepProtocol.h"
#include "providers/FetchWorkers.h"
#include "providers/ProviderContext.h"
#include "tasks/TaskList.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vantorel {

class Browser;
class DBconn;
class RecordIntake;

// Where a run stands, for progress lines and the status bar.
struct RunProgress {
    int taskNumber = 0;  // the task being worked on, from 1
    int tasksDone = 0;
    int tasksTotal = 0;
    qint64 accepted = 0;     // since the results were last cleared
    qint64 runAccepted = 0;  // by this run
    QString city, district, keyword;
    qint64 elapsedMs = 0;
    qint64 remainingMs = -1;  // -1 until a task has ended
    // Why the run goes slower than its ticks ("本机繁忙，已放慢",
    // "地图服务响应慢", both joined by "；"), empty while it does not.
    QString slowedNote;
};

// Why a run was ended by the program rather than by its queue or the user.
enum class RunFailure {
    Store,    // the store refused a record or a task claim
    Browser,  // the browser runtime went away under a page-driven run
};

class RunControl : public QObject, private CompletionHooks, private ProviderContext {
    Q_OBJECT
public:
    // appDataDir holds cityarea.txt. The browsers may be null (none started).
    RunControl(RunInputs& inputs, RunView& view, DBconn& store, RecordIntake& intake, Browser* primary,
               Browser* secondary, QString appDataDir, QObject* parent = nullptr);
    ~RunControl() override;

    // The start action. Checks the inputs (messages through showMessage),
    // switches to running, queues every task and loads the start page.
    void caijiClick();
    // Continues an interrupted run from the store: the interrupted task (when
    // given) becomes current again, then the tasks still waiting are claimed;
    // nothing is queued anew. The inputs give the provider and the filters.
    // False when the run could not start (a message has been shown).
    bool resumeRun(const QString& interruptedTask);
    // A run that stopped early (every key retired) left its task and the
    // tasks still waiting in the store: the provider code and the number of
    // tasks left, or nothing. Survives a restart (kept in the store).
    std::optional<std::pair<int, int>> stoppedEarlyRun();
    // Continues that run where it stopped (the interrupted task first, its
    // answered pages not asked again); false when it could not start.
    bool continueStoppedRun();
    // The task string of the current task ("city@@@district@@@keyword").
    QString currentTaskString() const;
    // The stop action; also how a run that ran out of tasks ends.
    void stopBtnClick();
    // The clear action (only while idle): grid, count, both store tables and
    // the captured Baidu request are emptied.
    void clearBtnClick();
    // One tick of the dispatcher (the timer calls it; tests may too).
    void Timer1Timer();
    // Loads "about:blank" into both browsers.
    void closeBrowserWindow();
    // The browser runtime went away: a run whose provider drives pages
    // cannot go on and ends with a message; other runs go on.
    void browserLost(const QString& why);
    // A load of a lane's browser failed: a main-frame failure ends that
    // lane's task at once as a network failure with the reason as detail
    // (engine/PageLoadFailure), and the lane goes on with its next task.
    // The browsers' loadFailed reaches here by itself.
    void pageLoadFailed(PageLane lane, const QString& url, const QString& reason, bool isMainFrame);
    // Whether a provider object exists for the code (the service is supported).
    bool hasProvider(int code) const;

    bool isRunning() const { return running_; }
    // The folder holding cityarea.txt.
    const QString& appDataDir() const { return appDataDir_; }
    RunState& runState() { return state_; }
    StepProtocol& stepProtocol() { return steps_; }
    QTimer& timer() { return timer_; }
    int tickIntervalMs() const { return timer_.interval(); }

    // Every tick interval is multiplied by this (batch runs and tests).
    void setTickScale(double scale) { tickScale_ = scale; }
    // How the 100 ms pause between page loads is spent (tests: a fake clock).
    void setPauseFunction(std::function<void(int)> pause) { pause_ = std::move(pause); }
    // Starts the browser a run of a page service needs, before that run
    // starts (blocking, the event loop running meanwhile); false with *error
    // when it cannot. Unset: the browsers given at construction are used as
    // they are.
    using BrowserStarter = std::function<bool(const ProviderTraits&, QString* error)>;
    void setBrowserStarter(BrowserStarter starter) { browserStarter_ = std::move(starter); }
    // Replaces the provider of a code (tests: step machines with fakes).
    void setProvider(int code, std::unique_ptr<Provider> provider);

    // Tasks of the run: done (claimed) and total, for progress reports.
    int tasksTotal() const { return tasksTotal_; }
    RunProgress progress() const;
    // What happened to each task of the current (or last) run.
    const TaskLedger& ledger() const { return state_.ledger; }
    // The last run's service never answered a task (every request refused
    // or failed), as far as its provider can tell. A page service whose
    // every page failed to load (unreachable, certificate refused) was
    // never reached either.
    // Whether the last run was stopped by itself (stopRunEarly).
    bool stoppedEarly() const { return stoppedEarly_; }
    // Whether the last run ran out of tasks (rather than being stopped).
    bool finished() const { return finished_; }
    bool serviceNeverAnswered() const {
        const QList<TaskReport>& closed = state_.ledger.closed();
        if (closed.isEmpty() || state_.ledger.anyAnswered())
            return false;
        return state_.traits.reportsServiceAnswers ||
               std::all_of(closed.begin(), closed.end(),
                           [](const TaskReport& r) { return r.outcome == TaskOutcome::NetworkFailure; });
    }

signals:
    // The run has ended (stop pressed or queue empty).
    void runStopped();
    // A new task became current (after the start action or completion).
    void taskChanged();
    // A record was accepted or a task changed: progress() has moved.
    void progressChanged();
    // The run was ended by a failure of the program's own (the store, the
    // browser), after the stop action; the reason has been shown.
    void runFailed(RunFailure kind, const QString& reason);
    // The run stopped by itself because the service refused or changed
    // (after runStopped); the warning has been shown, and for a key problem
    // the settings have been opened.
    void runStoppedEarly(const EarlyStop& reason);
    // A task of the run has closed (also for every task a stop cuts off).
    void taskClosed(const TaskReport& report);

private:
    // CompletionHooks
    void blankPrimary() override;
    void loadStartPage() override;
    void pause(int ms) override;
    void clearDataIftoomany() override;
    void setRunStatus(const QString& text) override;
    void stopRun() override;
    bool mainLaneWaiting() override;
    // ProviderContext
    RunState& state() override { return state_; }
    StepProtocol& steps() override { return steps_; }
    RecordSink& intake() override;
    QString countLabelText() const override;
    bool runActive() const override { return running_; }
    Browser* primaryBrowser() override { return primary_; }
    Browser* secondaryBrowser() override { return secondary_; }
    QString tencentKey() const override;
    int pagesInFlight() const override { return workers_.inFlight(state_.runGeneration); }
    void stopRunEarly(const EarlyStop& reason) override;
    // Carries out a requested early stop, outside any tick.
    void applyEarlyStop();
    // Keeps where a run whose keys all ran out stopped, for continueStoppedRun.
    void rememberStoppedRun();

    bool readCityTableFor(const ProviderTraits& provider, QStringList& table);
    // The start's common part: running, state reset, exclusion words, the
    // provider's row, tick interval, intake's run.
    void beginRun(int provider);
    // Shows the first task, loads the start page, starts the timer.
    void finishStart();
    // The run report starts with the first task, made current by the start.
    void openFirstTask();
    void saveReport(const TaskReport& report);
    // Stops the run once, showing why (status bar and a message).
    void failRun(RunFailure kind, const QString& reason);
    int chooseProvider() const;
    // The browser the provider needs runs (see setBrowserStarter); false
    // after a message saying why it could not start.
    bool browserFor(const ProviderTraits& traits);
    // The Tencent keys (one per line) can start a run: at least one, none
    // shorter than kMinTencentKeyLength, each of the service's form.
    // Otherwise says why and opens the settings.
    bool tencentKeysUsable(const QString& text);
    // With an AMap key in the settings, the Gaode start page becomes a copy of
    // the installed host page with the key filled in (in the data folder).
    void useGaodeKeyFromSettings();
    // A fresh start gives up a run that stopped early.
    void forgetStoppedRun();

    RunInputs& inputs_;
    RunView& view_;
    DBconn& store_;
    RecordIntake& intake_;
    Browser* primary_;
    Browser* secondary_;
    QString appDataDir_;

    RunState state_;
    StepProtocol steps_;
    TaskListBuilder tasks_;
    FetchWorkers workers_;
    std::map<int, std::unique_ptr<Provider>> providers_;
    QTimer timer_;
    QString startPage_;
    double tickScale_ = 1.0;
    std::function<void(int)> pause_;
    BrowserStarter browserStarter_;
    bool startingBrowser_ = false;
    bool running_ = false;
    bool inTick_ = false;
    // The queue is empty but pages of the run are still in flight.
    bool draining_ = false;
    // How a task still open when the run ends is reported.
    TaskOutcome stopReason_ = TaskOutcome::Stopped;
    // Decides from the closed tasks when a changed page stops the run.
    EarlyStopWatch earlyWatch_;
    std::optional<EarlyStop> pendingEarlyStop_;
    QDateTime runStarted_;
    QElapsedTimer runClock_;
    QElapsedTimer sinceTick_;  // since the last tick, to tell a late one
    int tasksTotal_ = 0;
    // The accepted count when the run began, for the run's own count.
    qint64 acceptedAtStart_ = 0;
    bool stoppedEarly_ = false;
    bool finished_ = false;
};

} // namespace vantorel
