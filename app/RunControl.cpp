#include "app/RunControl.h"
#include "engine/RunPace.h"

#include "app/RunEnding.h"
#include "browser/Browser.h"
#include "providers/ProviderTable.h"
#include "providers/SecondaryLaneTasks.h"
#include "results/RecordIntake.h"
#include "support/DelimitedText.h"
#include "support/Messages.h"
#include "support/NetworkErrorText.h"
#include "support/Text.h"
#include "support/TickCount.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {
constexpr int kDefaultTickMs = 1800;

QStringList exclusionWords(const QString& fieldText) {
    QStringList words;
    if (trimWhite(fieldText).isEmpty())
        return words;
    for (const QString& word : splitDelimitedText(fieldText)) {
        const QString trimmed = trimWhite(word);
        // An empty word (from ",," or a trailing comma) can never match a
        // title or an address; it is not kept.
        if (!trimmed.isEmpty())
            words << trimmed;
    }
    return words;
}
} // namespace

RunControl::RunControl(RunInputs& inputs, RunView& view, DBconn& store, RecordIntake& intake,
                       Browser* primary, Browser* secondary, QString appDataDir, QObject* parent)
    : QObject(parent), inputs_(inputs), view_(view), store_(store), intake_(intake), primary_(primary),
      secondary_(secondary), appDataDir_(std::move(appDataDir)), steps_(state_, store_, *this) {
    timer_.setInterval(kDefaultTickMs);
    connect(&timer_, &QTimer::timeout, this, &RunControl::Timer1Timer);
    pause_ = [](int ms) { QThread::msleep(ulong(ms)); };
    ProviderServices services{workers_};
    for (const ProviderEntry& entry : providerTable())
        if (entry.make)
            providers_[entry.traits.code] = entry.make(services);
    // A store that refuses records stops the run: going on would collect
    // what cannot be kept.
    connect(&intake_, &RecordIntake::storeFailed, this, [this](const QString& message) {
        failRun(RunFailure::Store, QStringLiteral("数据库写入失败：") + message);
    });
    // The run report: every accepted record counts for the task it was
    // found for; every closed task is kept in the store at once, so a report
    // survives a crash.
    connect(&intake_, &RecordIntake::countTextChanged, this, [this](const QString&) {
        if (!running_)
            return;
        state_.ledger.acceptedOne(state_.deliveringSerial ? state_.deliveringSerial : state_.taskSerial);
        emit progressChanged();
    });
    state_.ledger.onClosed = [this](const TaskReport& r) {
        saveReport(r);
        emit taskClosed(r);
        if (!running_)
            return;
        if (const std::optional<EarlyStop> stop = earlyWatch_.taskClosed(r, state_.traits.caption))
            stopRunEarly(*stop);
    };
    state_.ledger.onUpdated = [this](const TaskReport& r) { saveReport(r); };
    // A page that cannot be loaded ends its task at once (not by the
    // watchdog, and not without saying why).
    if (primary_)
        connect(primary_, &Browser::loadFailed, this,
                [this](const QString& url, const QString& reason, bool isMainFrame) {
                    pageLoadFailed(PageLane::Main, url, reason, isMainFrame);
                });
    if (secondary_)
        connect(secondary_, &Browser::loadFailed, this,
                [this](const QString& url, const QString& reason, bool isMainFrame) {
                    pageLoadFailed(PageLane::Second, url, reason, isMainFrame);
                });
}

void RunControl::saveReport(const TaskReport& r) {
    DBconn::TaskRow row;
    row.run = runStarted_.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.serial = qint64(r.serial);
    row.provider = r.provider;
    row.city = r.city;
    row.district = r.district;
    row.keyword = r.keyword;
    row.started = r.started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.ended = r.ended.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.requests = r.requests;
    row.received = r.received;
    row.accepted = r.accepted;
    row.outcome = outcomeName(r.outcome);
    row.detail = r.detail;
    try {
        store_.saveTaskRow(row);
    } catch (const std::exception& e) {
        failRun(RunFailure::Store, QString::fromUtf8(e.what()));
    }
}

RunProgress RunControl::progress() const {
    RunProgress p;
    p.tasksTotal = tasksTotal_;
    p.tasksDone = int(state_.ledger.closed().size());
    p.taskNumber = std::min(p.tasksDone + 1, std::max(tasksTotal_, 1));
    p.accepted = intake_.resultNumText().toLongLong();
    p.runAccepted = std::max<qint64>(0, p.accepted - acceptedAtStart_);
    p.city = state_.currentCity;
    p.district = state_.currentDistrict;
    p.keyword = state_.currentKeyword;
    p.elapsedMs = runClock_.isValid() ? runClock_.elapsed() : 0;
    // From the tasks done so far: their mean time times the tasks left.
    p.slowedNote = slowedNote(state_);
    if (p.tasksDone > 0 && tasksTotal_ > p.tasksDone)
        p.remainingMs = p.elapsedMs / p.tasksDone * (tasksTotal_ - p.tasksDone);
    else if (p.tasksDone > 0)
        p.remainingMs = 0;
    return p;
}

RunControl::~RunControl() {
    timer_.stop();
    running_ = false;
    ++state_.runGeneration;
    // Workers still in flight hand over nothing more; wait for them here,
    // while the run state they were given still exists.
    workers_.shutdown();
}

void RunControl::setProvider(int code, std::unique_ptr<Provider> provider) {
    providers_[code] = std::move(provider);
}

int RunControl::chooseProvider() const {
    // Without a primary browser no provider row applies: the previous code
    // stays.
    if (!primary_ || !primary_->browserReady())
        return state_.providerCode;
    return inputs_.selectedProvider();
}

bool RunControl::browserFor(const ProviderTraits& traits) {
    if (!browserStarter_ || !traits.usesBrowser || !hasProvider(traits.code))
        return true;
    startingBrowser_ = true;
    view_.setStatusText(0, QStringLiteral("正在启动浏览器组件"));
    QString error;
    const bool ok = browserStarter_(traits, &error);
    startingBrowser_ = false;
    if (!ok)
        showMessage(QStringLiteral("浏览器组件无法启动，无法采集%1：%2").arg(traits.caption, error));
    return ok;
}

bool RunControl::hasProvider(int code) const {
    const auto it = providers_.find(code);
    return it != providers_.end() && it->second;
}

bool RunControl::readCityTableFor(const ProviderTraits& provider, QStringList& table) {
    if (!provider.expandsDistricts)
        return true;
    bool needed = false;
    for (const QString& city : tasks_.cityList())
        needed = needed || !extractCityName(city).isEmpty();
    if (!needed)
        return true;
    const QString path = QDir(appDataDir_).filePath(QStringLiteral("cityarea.txt"));
    QString error;
    if (readCityTable(path, table, &error))
        return true;
    showMessage(QStringLiteral("无法读取城市数据文件 %1：%2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

void RunControl::caijiClick() {
    const ProviderTraits& selected = providerTraits(inputs_.selectedProvider());
    if (selected.needsTencentKey && !tencentKeysUsable(inputs_.tencentKey()))
        return;

    QString inputError;
    if (!tasks_.readInputs(inputs_, selected, &inputError,
                           [this](const QString& step) { view_.setStatusText(0, step); })) {
        // The status goes first: the message box must not stand beside a
        // stale "初始化关键词".
        view_.setStatusText(0, QString());
        showMessage(inputError);
        return;
    }
    if (running_ || startingBrowser_)
        return;
    if (!browserFor(selected)) {
        view_.setStatusText(0, QString());
        return;
    }

    // A service without a provider would tick forever doing nothing: it is
    // refused before anything switches to running.
    const int provider = chooseProvider();
    const ProviderTraits& traits = providerTraits(provider);
    if (provider != kNoProvider && !hasProvider(provider)) {
        showMessage(QStringLiteral("暂不支持%1，请选择其他地图").arg(traits.caption));
        view_.setStatusText(0, QString());
        return;
    }

    // The city table is read before anything switches to running, so a
    // missing table refuses the start instead of leaving a half-started run.
    QStringList cityTable;
    if (!readCityTableFor(traits, cityTable)) {
        view_.setStatusText(0, QString());
        return;
    }

    beginRun(provider);
    // A fresh start replaces the queue: a run that stopped early is given up.
    forgetStoppedRun();
    const TaskExpansion expansion = tasks_.expand(state_.traits, inputs_.countyLevel(), cityTable);
    TaskListBuilder::queue(store_, state_.providerCode, expansion);
    tasksTotal_ = int(expansion.queued.size()) + 1;
    state_.currentCity = expansion.currentCity;
    state_.currentKeyword = expansion.currentKeyword;
    ++state_.taskSerial;
    openFirstTask();
    finishStart();
}

bool RunControl::resumeRun(const QString& interruptedTask) {
    if (running_ || startingBrowser_)
        return false;
    if (!browserFor(providerTraits(inputs_.selectedProvider())))
        return false;
    const int provider = chooseProvider();
    if (provider != kNoProvider && !hasProvider(provider)) {
        showMessage(QStringLiteral("暂不支持%1，请选择其他地图").arg(providerTraits(provider).caption));
        return false;
    }
    if (providerTraits(provider).needsTencentKey && !tencentKeysUsable(inputs_.tencentKey()))
        return false;
    beginRun(provider);
    state_.ledger.clear();
    runStarted_ = QDateTime::currentDateTime();
    runClock_.start();
    stopReason_ = TaskOutcome::Stopped;
    tasksTotal_ = store_.waitingCount() + (interruptedTask.isEmpty() ? 0 : 1);
    // The task that was current when the run was interrupted goes first: its
    // pages may not all have been read. Then the tasks still waiting.
    bool current = !interruptedTask.isEmpty() && steps_.makeCurrent(interruptedTask);
    if (!current) {
        const std::optional<QStringList> claimed = store_.peekKeywordWithRetry();
        current = claimed && steps_.makeCurrent(claimed->first());
    }
    if (!current) {
        stopBtnClick();
        return true;
    }
    finishStart();
    return true;
}

void RunControl::beginRun(int provider) {
    const ProviderTraits& traits = providerTraits(provider);
    running_ = true;
    acceptedAtStart_ = intake_.resultNumText().toLongLong();
    view_.setRunning(true);
    view_.setStatusText(0, QStringLiteral("正在采集"));

    state_.clearOrInit();
    earlyWatch_.reset();
    pendingEarlyStop_.reset();
    stoppedEarly_ = false;
    finished_ = false;
    ++state_.runGeneration;
    state_.titleExcludeWords = exclusionWords(inputs_.titleExcludeText());
    state_.addressExcludeWords = exclusionWords(inputs_.addressExcludeText());
    state_.currentStep = -2;
    state_.form9Step = -2;

    int intervalMs = kDefaultTickMs;
    sinceTick_.invalidate();
    startPage_.clear();
    state_.pageLoadTick = tickCount();
    if (provider != kNoProvider && primary_ && primary_->browserReady()) {
        state_.providerCode = traits.code;
        state_.traits = traits;
        state_.dataSourceLabel = traits.label;
        intervalMs = traits.tickIntervalMs;
        startPage_ = startPageUrl(traits);
        if (traits.startPage == StartPage::HostPageFile)
            useGaodeKeyFromSettings();
    }
    timer_.setInterval(std::max(1, int(std::lround(intervalMs * tickScale_))));
    intake_.setRun({state_.providerCode, state_.traits.cleansDecoratedTexts, state_.dataSourceLabel,
                    state_.titleExcludeWords, state_.addressExcludeWords});
}

void RunControl::openFirstTask() {
    state_.ledger.clear();
    runStarted_ = QDateTime::currentDateTime();
    runClock_.start();
    stopReason_ = TaskOutcome::Stopped;
    state_.ledger.begin(state_.taskSerial, state_.dataSourceLabel, state_.currentCity, state_.currentDistrict,
                        state_.currentKeyword);
}

void RunControl::finishStart() {
    view_.setStatusText(0, QStringLiteral("正在采集：") + state_.currentCity + QStringLiteral(" ") +
                               state_.currentKeyword);
    if (!startPage_.isEmpty() && primary_)
        primary_->loadPage(startPage_);
    timer_.start();
    emit taskChanged();
    emit progressChanged();
}

QString RunControl::currentTaskString() const {
    if (state_.currentCity.isEmpty() && state_.currentDistrict.isEmpty())
        return {};
    return districtTask(state_.currentCity, state_.currentDistrict, state_.currentKeyword);
}

void RunControl::stopBtnClick() {
    timer_.stop();
    state_.stepDeadDetect = 0;
    state_.stepStallCount = 0;
    const bool wasRunning = running_;
    pendingEarlyStop_.reset();
    // The queue ran out and nothing of the run is still on its way: the run
    // has finished. Otherwise the user (or a failure) stopped it.
    const bool finished = wasRunning && draining_ && workers_.inFlight(state_.runGeneration) == 0;
    running_ = false;
    draining_ = false;
    // Records still on their way from workers of this run are dropped.
    ++state_.runGeneration;
    // A task still open was cut off (a run that ran out of tasks has none).
    state_.ledger.closeAll(stopReason_);
    stopReason_ = TaskOutcome::Stopped;
    view_.setRunning(false);
    // A run that ran out of tasks says how it went, failures included.
    view_.setStatusText(0, finished ? summarizeRun(state_.ledger.closed(), intake_.resultNumText()).line
                                    : QStringLiteral("已停止"));
    finished_ = finished;
    view_.setStatusText(1, QString());
    closeBrowserWindow();
    if (wasRunning)
        emit runStopped();
}

void RunControl::clearBtnClick() {
    if (running_)
        return;
    intake_.clearResults();
    view_.setStatusText(0, QString());
    view_.setStatusText(1, QString());
    store_.clearData();
    state_.capturedUrlList.clear();
}

void RunControl::Timer1Timer() {
    if (!running_ || inTick_)
        return;
    if (pendingEarlyStop_) {
        applyEarlyStop();
        return;
    }
    if (draining_) {
        // The queue is empty; the run ends once its last pages are in.
        if (workers_.inFlight(state_.runGeneration) == 0)
            stopBtnClick();
        return;
    }
    inTick_ = true;
    noteTickTiming(state_, sinceTick_, timer_.interval(),
                   pagesInFlight() > 0 || (primary_ && state_.traits.usesBrowser && primary_->pageWaiting()) ||
                       (secondary_ && state_.traits.endsWithSecondaryLane && secondary_->pageWaiting()));
    const std::uint64_t serial = state_.taskSerial;
    auto it = providers_.find(state_.providerCode);
    try {
        if (it != providers_.end() && it->second)
            it->second->tick(*this);
    } catch (const std::exception& e) {
        // Providers swallow the service's failures; what arrives here is the
        // program's own (the store refusing a task claim): the run cannot go
        // on, and nothing may cross the event loop.
        inTick_ = false;
        failRun(RunFailure::Store, QString::fromUtf8(e.what()));
        return;
    }
    inTick_ = false;
    if (serial != state_.taskSerial && running_)
        emit taskChanged();
    // Every tick moves the elapsed time, so progress is told each tick.
    if (running_)
        emit progressChanged();
}

void RunControl::failRun(RunFailure kind, const QString& reason) {
    if (!running_)
        return;
    stopBtnClick();
    view_.setStatusText(0, QStringLiteral("采集已停止：") + reason);
    showMessage(QStringLiteral("采集已停止：") + reason);
    emit runFailed(kind, reason);
}

void RunControl::stopRunEarly(const EarlyStop& reason) {
    if (!running_ || pendingEarlyStop_)
        return;
    pendingEarlyStop_ = reason;
    // Never inside a tick or a worker's hand-over: the stop runs on its own
    // turn of the event loop (or at the start of the next tick, whichever
    // comes first).
    QTimer::singleShot(0, this, [this] {
        if (!inTick_)
            applyEarlyStop();
    });
}

void RunControl::applyEarlyStop() {
    if (!pendingEarlyStop_)
        return;
    if (!running_) {
        pendingEarlyStop_.reset();
        return;
    }
    // Pages already answered are still being handed over: the run ends when
    // they are in (the tick asks again), so none of them is asked again by a
    // resumed run.
    if (workers_.inFlight(state_.runGeneration) > 0)
        return;
    const EarlyStop stop = *std::exchange(pendingEarlyStop_, std::nullopt);
    // The open task was refused for the run's keys; it stays unfinished.
    if (stop.keyProblem && !stop.detail.isEmpty())
        state_.ledger.refused(state_.taskSerial, stop.detail);
    rememberStoppedRun();
    stopBtnClick();
    stoppedEarly_ = true;
    view_.setStatusText(0, QStringLiteral("采集已停止：") + stop.message);
    showWarning(stop.message);
    if (stop.keyProblem)
        view_.showSettings();
    emit runStoppedEarly(stop);
}

void RunControl::browserLost(const QString& why) {
    if (!running_ || !state_.traits.usesBrowser)
        return;
    stopReason_ = TaskOutcome::BrowserGone;
    failRun(RunFailure::Browser, QStringLiteral("浏览器组件已退出（%1）").arg(why));
}

void RunControl::pageLoadFailed(PageLane lane, const QString& url, const QString& reason, bool isMainFrame) {
    if (!running_ || draining_)
        return;
    const QString detail = taskEndingLoadFailure(state_, lane, url, reason, isMainFrame);
    if (detail.isEmpty())
        return;
    const std::uint64_t serial = state_.taskSerial;
    // Said at once, in plain words naming the service (证书无效 for a
    // certificate); the technical text is the task's detail in the report.
    view_.setStatusText(
        1, QStringLiteral("网络失败（%1）：%2").arg(state_.dataSourceLabel, networkErrorText(reason)));
    try {
        if (lane == PageLane::Second) {
            state_.ledger.failed(state_.form9TaskSerial, detail);
            state_.form9DeadCounter = 0;
            state_.form9IdleCounter = 0;
            secondaryLaneNextTask(*this);
        } else {
            state_.ledger.failed(state_.taskSerial, detail);
            state_.stepDeadDetect = 0;
            state_.stepStallCount = 0;
            steps_.commonCompletedQuery();
            // A provider that keeps its page from task to task (Gaode) has
            // none now: the next task loads it again, from step -2 as a run
            // start does.
            if (running_ && state_.currentStep == 1 && state_.traits.pageReset == PageReset::KeepPage &&
                !startPage_.isEmpty() && primary_) {
                state_.currentStep = -2;
                state_.pageLoadTick = tickCount();
                primary_->loadPage(startPage_);
            }
        }
    } catch (const std::exception& e) {
        // The store refused the next task's claim: the run cannot go on.
        failRun(RunFailure::Store, QString::fromUtf8(e.what()));
        return;
    }
    if (running_ && serial != state_.taskSerial)
        emit taskChanged();
    emit progressChanged();
}

void RunControl::closeBrowserWindow() {
    if (primary_)
        primary_->blankPage();
    if (secondary_)
        secondary_->blankPage();
}

void RunControl::blankPrimary() {
    if (primary_)
        primary_->blankPage();
}

void RunControl::loadStartPage() {
    if (primary_ && !startPage_.isEmpty())
        primary_->loadPage(startPage_);
}

void RunControl::pause(int ms) {
    pause_(ms);
}

void RunControl::clearDataIftoomany() {
    intake_.clearDataIftoomany();
}

void RunControl::setRunStatus(const QString& text) {
    view_.setStatusText(0, text);
}

bool RunControl::mainLaneWaiting() {
    return primary_ && state_.traits.usesBrowser && primary_->pageWaiting();
}

void RunControl::stopRun() {
    // The queue is empty. Pages of this run still being fetched belong to
    // tasks that were accepted; the run ends when they have been handed over
    // (each is bounded by the HTTP time-outs), not before. Both lanes of a
    // two-lane service may find the queue empty in one tick: the second
    // finds the run ended already, which must not turn "finished" into
    // "stopped".
    if (!running_)
        return;
    draining_ = true;
    if (workers_.inFlight(state_.runGeneration) > 0)
        return;
    stopBtnClick();
}

RecordSink& RunControl::intake() {
    return intake_;
}

QString RunControl::countLabelText() const {
    return intake_.resultNumText();
}

QString RunControl::tencentKey() const {
    return inputs_.tencentKey();
}

} // namespace vantorel
