/*
 * Owns the service-check dialog and the HealthCheck it drives. show creates the dialog once,
 * parented to the window, and connects its start request to startCheck. startCheck validates city
 * and keyword, builds the settings, replaces any previous check with a new one and feeds each
 * probe's result into the dialog's rows, then a summary line when the check finishes.
 */
#include "app/ServiceCheckLauncher.h"

#include "app/HealthCheck.h"
#include "app/Startup.h"
#include "dialogs/ServiceCheckDialog.h"
#include "providers/ProviderTable.h"

#include <QWidget>

namespace vantorel {

ServiceCheckLauncher::ServiceCheckLauncher(QWidget* window, std::function<QString()> tencentKey)
    : QObject(window), window_(window), tencentKey_(std::move(tencentKey)) {}

ServiceCheckLauncher::~ServiceCheckLauncher() = default;

void ServiceCheckLauncher::show() {
    if (!dialog_) {
        dialog_ = new ServiceCheckDialog(window_);
        connect(dialog_, &ServiceCheckDialog::startRequested, this, &ServiceCheckLauncher::startCheck);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ServiceCheckLauncher::startCheck() {
    // A start while a check is still running is ignored, so the running check and its connections
    // stay in place.
    if (check_ && check_->isRunning())
        return;
    if (dialog_->city().isEmpty() || dialog_->keyword().isEmpty()) {
        dialog_->setRunning(false, QStringLiteral("请填写检测城市和关键词"));
        return;
    }
    HealthCheckSettings settings;
    settings.city = dialog_->city();
    settings.keyword = dialog_->keyword();
    // Without a key reader, the check runs with an empty Tencent key.
    settings.tencentKey = tencentKey_ ? tencentKey_().trimmed() : QString();
    // The city table where the program keeps it (the probes of services
    // that split cities into districts read it).
    const StartupEnvironment env = StartupEnvironment::fromProcess();
    settings.appDataDir = prepareAppDataDir(env.appDataVariable, env.fallbackBase);
    // A new check takes the dialog's inputs; its browser starts afresh.
    check_ = std::make_unique<HealthCheck>(settings);
    const QList<int> services = HealthCheck::allServices();
    QStringList captions;
    for (int code : services)
        captions << providerTraits(code).caption;
    dialog_->startRows(captions);
    dialog_->setRunning(true, QStringLiteral("正在检测……"));
    connect(check_.get(), &HealthCheck::probeFinished, this, [this](const ProbeResult& r) {
        dialog_->setResult(r.caption, probeVerdictLabel(r.verdict), r.detail, r.seconds, r.healthy());
    });
    connect(check_.get(), &HealthCheck::finished, this, [this] {
        // Counts unhealthy probes; for example, two failing services give 检测完成：2个服务不可用，详见说明.
        int bad = 0;
        for (const ProbeResult& r : check_->results())
            bad += r.healthy() ? 0 : 1;
        dialog_->setRunning(false, bad == 0 ? QStringLiteral("检测完成：全部服务可用")
                                            : QStringLiteral("检测完成：%1个服务不可用，详见说明").arg(bad));
    });
    QString error;
    // If the start fails, the rows stay as laid out and the error replaces the running status.
    if (!check_->start(services, &error))
        dialog_->setRunning(false, error);
}

} // namespace vantorel
