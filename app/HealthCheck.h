// The health check: one small probe search per map service, to tell before a
// long run whether each service still answers as the program expects. Each
// probe is a real run of the engine (the service's provider, its page
// scripts, the real browser) on a scratch store of its own, so the user's
// results and queue are never touched; it searches one city and keyword and
// ends at the first sign that settles the verdict:
//
//   ok           a listing arrived
//   no-results   the service answered that it has nothing
//   changed      the page lacks an element a step needs (step and element
//                in the detail)
//   refused      the service refused the request (its status and message)
//   unreachable  no answer: a network failure, an unreadable answer, or
//                nothing within the probe's time limit
//
// The collector's --check and the window's 检测服务 dialog both use it.
// Main thread only; needs a running event loop.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace vantorel {

class BrowserHost;

enum class ProbeVerdict { Ok, NoResults, Changed, Refused, Unreachable };

// "ok", "no-results", "changed", "refused", "unreachable".
QString probeVerdictName(ProbeVerdict verdict);
// The same in Chinese for the dialog ("正常", "无结果", "页面已改变", "服务拒绝", "无法连接").
QString probeVerdictLabel(ProbeVerdict verdict);

struct ProbeResult {
    int provider = 0; // provider code
    QString service;  // the provider's name ("tianditu")
    QString caption;  // its caption ("天地图")
    ProbeVerdict verdict = ProbeVerdict::Unreachable;
    QString detail;     // the service's words, the step and element, the error
    double seconds = 0; // how long the probe took
    // verdict is ok or no-results: the service works.
    bool healthy() const { return verdict == ProbeVerdict::Ok || verdict == ProbeVerdict::NoResults; }
};

struct HealthCheckSettings {
    QString city = QStringLiteral("北京市");
    QString keyword = QStringLiteral("餐饮");
    QString tencentKey;
    double tickScale = 1.0;
    int probeLimitMs = 7000; // per service; seven services stay within a minute
    QString appDataDir;      // where cityarea.txt is
};

class HealthCheck : public QObject {
    Q_OBJECT
public:
    explicit HealthCheck(HealthCheckSettings settings, QObject* parent = nullptr);
    ~HealthCheck() override;

    // Probes the services (provider codes) one after another. False (with
    // the reason in *error, nothing started) when a check is already running,
    // the browser cannot start (the first call starts it, blocking until it
    // is ready) or the scratch folder cannot be made. Results come as probeFinished,
    // then finished.
    bool start(const QList<int>& providers, QString* error = nullptr);
    bool isRunning() const { return running_; }
    const QList<ProbeResult>& results() const { return results_; }

    // The codes of every service that has a provider, in table order.
    static QList<int> allServices();

signals:
    void probeStarted(int provider);
    void probeFinished(const vantorel::ProbeResult& result);
    void finished();

private:
    struct Probe;
    void startNext();
    void poll();
    void finishProbe(ProbeVerdict verdict, const QString& detail);

    // The check's own browsers: probes never share the browsers (or the
    // results) of a run.
    std::unique_ptr<BrowserHost> browsers_;
    HealthCheckSettings settings_;
    QList<int> queue_;
    QList<ProbeResult> results_;
    std::unique_ptr<Probe> probe_;
    QTemporaryDir scratch_; // the probes' stores
    QTimer poll_;
    QElapsedTimer clock_;
    bool running_ = false;
};

} // namespace vantorel
