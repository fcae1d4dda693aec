#include "app/RunControl.h"
#include "engine/RunPace.h"

#include "browser/Browser.h"
#include "providers/ProviderTable.h"
#include "results/RecordIntake.h"
#include "support/DelimitedText.h"
#include "support/Messages.h"
#include "support/Text.h"
#include "support/TickCount.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"

#include <QDir>
#include <QThread>
#include <cmath>

namespace vantorel {

namespace {
constexpr int kDefaultTickMs = 1800;
constexpr int kMinTencentKeyLength = 10;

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
    state_.ledger.onClosed = [this](const TaskReport& r) { saveReport(r); };
    state_.ledger.onUpdated = [this](const TaskReport& r) { saveReport(r); };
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
    if (selected.needsTencentKey && trimWhite(inputs_.tencentKey()).size() < kMinTencentKeyLength) {
        showMessage(QStringLiteral("请先在参数设置中填写腾讯地图Key"));
        view_.showSettings();
        return;
    }

    QString inputError;
    if (!tasks_.readInputs(inputs_, selected, &inputError,
                           [this](const QString& step) { view_.setStatusText(0, step); })) {
        // The status goes first: the message box must not stand beside a
        // stale "初始化关键词".
        view_.setStatusText(0, QString());
        showMessage(inputError);
        return;
    }
    if (running_)
        return;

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
    if (running_)
        return false;
    const int provider = chooseProvider();
    if (provider != kNoProvider && !hasProvider(provider)) {
        showMessage(QStringLiteral("暂不支持%1，请选择其他地图").arg(providerTraits(provider).caption));
        return false;
    }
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
    view_.setRunning(true);
    view_.setStatusText(0, QStringLiteral("正在采集"));

    state_.clearOrInit();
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
    view_.setStatusText(0, finished ? QStringLiteral("已完成（共%1条）").arg(intake_.resultNumText())
                                    : QStringLiteral("已停止"));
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

void RunControl::browserLost(const QString& why) {
    if (!running_ || !state_.traits.usesBrowser)
        return;
    stopReason_ = TaskOutcome::BrowserGone;
    failRun(RunFailure::Browser, QStringLiteral("浏览器组件已退出（%1）").arg(why));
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
    // (each is bounded by the HTTP time-outs), not before.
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
