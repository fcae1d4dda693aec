/*
 * Runs the queued probes one at a time. startNext takes the next provider code and builds a Probe
 * with its own message handler, scratch store and engine assembly, then starts that probe's run.
 * poll reads the run's task ledger every 100 ms until a verdict is clear. finishProbe then records
 * the result, restores the previous message handler, deletes the probe on a later event-loop turn
 * and schedules startNext again. When the queue is empty, running_ is cleared and finished is
 * emitted.
 */
#include "app/HealthCheck.h"

#include "app/Assembly.h"
#include "app/BrowserHost.h"
#include "providers/ProviderTable.h"
#include "results/ResultModel.h"
#include "support/Messages.h"
#include "tasks/DBconn.h"

#include <optional>

namespace vantorel {

namespace {
// Verdicts and the time limit are checked at this granularity, so a probe can end up to about one
// interval after its run reported.
constexpr int kPollMs = 100;
} // namespace

// These names are the verdict field of the command's tab-separated output. The return after the
// switch gives an empty string for a value outside the enum.
QString probeVerdictName(ProbeVerdict verdict) {
    switch (verdict) {
    case ProbeVerdict::Ok:
        return QStringLiteral("ok");
    case ProbeVerdict::NoResults:
        return QStringLiteral("no-results");
    case ProbeVerdict::Changed:
        return QStringLiteral("changed");
    case ProbeVerdict::Refused:
        return QStringLiteral("refused");
    case ProbeVerdict::Unreachable:
        return QStringLiteral("unreachable");
    }
    return {};
}

QString probeVerdictLabel(ProbeVerdict verdict) {
    switch (verdict) {
    case ProbeVerdict::Ok:
        return QStringLiteral("正常");
    case ProbeVerdict::NoResults:
        return QStringLiteral("无结果");
    case ProbeVerdict::Changed:
        return QStringLiteral("页面已改变");
    case ProbeVerdict::Refused:
        return QStringLiteral("服务拒绝");
    case ProbeVerdict::Unreachable:
        return QStringLiteral("无法连接");
    }
    return {};
}

// One probe: a run of the engine with inputs of its own (one city, one
// keyword, no filters) on a scratch store, watched until its verdict is
// clear. The run's messages are kept as the probe's detail instead of being
// shown.
struct HealthCheck::Probe : RunInputs, RunView {
    // settings is held by reference, so it must outlive the probe; here it is always
    // HealthCheck::settings_.
    Probe(int code, const HealthCheckSettings& s) : provider(code), settings(s) {}

    QString cityMemoText() const override { return settings.city; }
    QString keywordMemoText() const override { return settings.keyword; }
    bool countyLevel() const override { return false; }
    int selectedProvider() const override { return provider; }
    QStringList selectedCities(bool) const override { return {}; }
    bool noLandline() const override { return false; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return false; }
    QString titleExcludeText() const override { return {}; }
    QString addressExcludeText() const override { return {}; }
    QString tencentKey() const override { return settings.tencentKey; }
    void setStatusText(int, const QString&) override {}
    void setRunning(bool) override {}
    // Only startNext reads this flag. A run that did not start after asking for settings is
    // reported as Refused rather than Unreachable.
    void showSettings() override { settingsWanted = true; }

    int provider;
    const HealthCheckSettings& settings;
    std::unique_ptr<DBconn> store;
    ResultModel model;
    std::unique_ptr<Assembly> parts;
    // This is the handler in place before the probe, put back by finishProbe or the destructor.
    MessageHandler previousHandler;
    QStringList messages;
    // Set from RunControl::runStoppedEarly; poll checks it before anything in the ledger.
    std::optional<EarlyStop> early;
    bool settingsWanted = false;
};

HealthCheck::HealthCheck(HealthCheckSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    // The timer is only configured here; startNext starts it once a probe's run is actually
    // running.
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &HealthCheck::poll);
}

HealthCheck::~HealthCheck() {
    poll_.stop();
    // The installed handler captures the probe by reference, so it is replaced before the probe is
    // deleted.
    if (probe_)
        setMessageHandler(probe_->previousHandler);
    probe_.reset();
}

// Entries without a make function are skipped; the order is that of providerTable().
QList<int> HealthCheck::allServices() {
    QList<int> codes;
    for (const ProviderEntry& entry : providerTable())
        if (entry.make)
            codes << entry.traits.code;
    return codes;
}

bool HealthCheck::start(const QList<int>& providers, QString* error) {
    if (running_) {
        if (error)
            *error = QStringLiteral("检测正在进行");
        return false;
    }
    // The check's own browser host: a browser starts only for a probe of a
    // service that drives pages, and is kept for the next one.
    if (!browsers_)
        browsers_ = std::make_unique<BrowserHost>();
    // Results of an earlier check are dropped.
    results_.clear();
    queue_ = providers;
    running_ = true;
    // start returns before any probe begins. With an empty list, startNext emits finished on the
    // next turn.
    QTimer::singleShot(0, this, &HealthCheck::startNext);
    return true;
}

void HealthCheck::startNext() {
    if (queue_.isEmpty()) {
        running_ = false;
        emit finished();
        return;
    }
    const int code = queue_.takeFirst();
    emit probeStarted(code);
    clock_.start();
    probe_ = std::make_unique<Probe>(code, settings_);
    Probe& p = *probe_;
    // Every message the engine emits during this probe goes into p.messages instead of the
    // previous handler.
    p.previousHandler = setMessageHandler([&p](const QString& text) { p.messages << text; });
    static int probeNumber = 0;
    // The static counter gives each probe a fresh file, for example probe3.db for the third probe
    // in the process.
    const QString storePath = scratch_.filePath(QStringLiteral("probe%1.db").arg(++probeNumber));
    // If the store or the assembly cannot be built, the probe ends as Unreachable with the
    // exception's text, and the queue goes on.
    try {
        p.store = std::make_unique<DBconn>(storePath);
        p.store->initDB();
        p.parts = std::make_unique<Assembly>(*browsers_, *p.store, p, p, p.model, settings_.appDataDir);
    } catch (const std::exception& e) {
        finishProbe(ProbeVerdict::Unreachable, QString::fromUtf8(e.what()));
        return;
    }
    RunControl& control = p.parts->control();
    control.setTickScale(settings_.tickScale);
    connect(&control, &RunControl::runStoppedEarly, this, [this](const EarlyStop& stop) {
        if (probe_)
            probe_->early = stop;
    });
    // This starts the run the way the window's start button does.
    control.caijiClick();
    if (!control.isRunning()) {
        // Refused before it started: for Tencent, no key to probe with.
        const QString why =
            p.messages.isEmpty() ? QStringLiteral("无法开始检测") : p.messages.join(QLatin1Char(' '));
        finishProbe(p.settingsWanted ? ProbeVerdict::Refused : ProbeVerdict::Unreachable, why);
        return;
    }
    poll_.start();
}

// The verdict of what the probe's run has reported so far, if it is clear.
void HealthCheck::poll() {
    // probe_ is null between finishProbe and the next startNext, and parts is null when the
    // assembly failed.
    if (!probe_ || !probe_->parts)
        return;
    const Probe& p = *probe_;
    const RunControl& control = p.parts->control();
    const TaskLedger& ledger = control.ledger();
    if (p.early) {
        finishProbe(p.early->keyProblem ? ProbeVerdict::Refused : ProbeVerdict::Changed, p.early->detail);
        return;
    }
    QList<const TaskReport*> reports;
    for (const TaskReport& r : ledger.closed())
        reports << &r;
    for (int lane : {0, 1})
        if (const TaskReport* open = ledger.openTask(lane))
            reports << open;
    // Any report that received listings settles the probe as Ok, even if another report refused.
    // For example, a refused closed task plus an open task with 3 received gives Ok with "3条".
    for (const TaskReport* r : reports)
        if (r->received > 0) {
            finishProbe(ProbeVerdict::Ok, QStringLiteral("%1条").arg(r->received));
            return;
        }
    // Reports are taken in order; within each one, refusal beats a changed page, which beats a
    // network failure.
    for (const TaskReport* r : reports) {
        if (r->outcome == TaskOutcome::Refused) {
            finishProbe(ProbeVerdict::Refused, r->detail);
            return;
        }
        if (r->pageChanged) {
            finishProbe(ProbeVerdict::Changed, r->detail);
            return;
        }
        if (r->networkFailed) {
            finishProbe(ProbeVerdict::Unreachable, r->detail);
            return;
        }
    }
    // With no telling flag set, only the first closed report decides: NoResults, or Unreachable
    // with its outcome's label.
    if (!ledger.closed().isEmpty()) {
        const TaskReport& first = ledger.closed().first();
        if (first.outcome == TaskOutcome::NoResults) {
            finishProbe(ProbeVerdict::NoResults, first.detail);
            return;
        }
        finishProbe(ProbeVerdict::Unreachable, outcomeLabel(first.outcome));
        return;
    }
    // Nothing settled yet: give up after the limit. With 7000 ms the detail reads "7秒内没有应答"; with
    // 2500 ms it reads "2.5秒内没有应答".
    if (clock_.elapsed() > settings_.probeLimitMs)
        finishProbe(ProbeVerdict::Unreachable,
                    QStringLiteral("%1秒内没有应答").arg(settings_.probeLimitMs / 1000.0, 0, 'g', 3));
}

// Needs probe_ set. seconds counts from clock_.start() in startNext, including store and assembly
// setup.
void HealthCheck::finishProbe(ProbeVerdict verdict, const QString& detail) {
    poll_.stop();
    ProbeResult result;
    result.provider = probe_->provider;
    const ProviderTraits& traits = providerTraits(probe_->provider);
    result.service = QLatin1String(traits.name);
    result.caption = traits.caption;
    result.verdict = verdict;
    result.detail = detail;
    result.seconds = double(clock_.elapsed()) / 1000.0;
    // A run still going is stopped before its probe is released.
    if (probe_->parts && probe_->parts->control().isRunning())
        probe_->parts->control().stopBtnClick();
    setMessageHandler(probe_->previousHandler);
    // The probe's engine goes on the next turn of the event loop: this may
    // run inside one of its own signals.
    Probe* done = probe_.release();
    QTimer::singleShot(0, this, [done] { delete done; });
    results_ << result;
    emit probeFinished(result);
    // The next probe is scheduled rather than called, so this call unwinds before probe_ is
    // replaced.
    QTimer::singleShot(0, this, &HealthCheck::startNext);
}

} // namespace vantorel
