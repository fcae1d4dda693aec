// Run control's part in the keys of a run: checking the Tencent keys before
// a start, remembering where a run whose keys all ran out stopped and continuing
// it later, and the Gaode host page filled
// with the AMap key from the settings. Main thread only, as run control.
#include "app/RunControl.h"

#include "browser/Browser.h"
#include "providers/GaodeHostPage.h"
#include "support/HostPage.h"
#include "support/Messages.h"
#include "support/TencentKeys.h"
#include "support/Text.h"
#include "tasks/DBconn.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

namespace vantorel {

namespace {
// Where a run that stopped early stood, for the window to continue it:
// provider, task string and (Tencent) total and answered pages, as JSON.
const QString kStoppedEarlyRun = QStringLiteral("stoppedEarlyRun");
} // namespace

void RunControl::forgetStoppedRun() {
    store_.setStateValue(kStoppedEarlyRun, QString());
}

std::optional<std::pair<int, int>> RunControl::stoppedEarlyRun() {
    const QJsonObject stopped =
        QJsonDocument::fromJson(store_.stateValue(kStoppedEarlyRun).toUtf8()).object();
    if (stopped.isEmpty())
        return std::nullopt;
    const int left = store_.waitingCount() + (stopped.value("task").toString().isEmpty() ? 0 : 1);
    if (left == 0)
        return std::nullopt;
    return std::make_pair(stopped.value("provider").toInt(), left);
}

bool RunControl::continueStoppedRun() {
    const QJsonObject stopped =
        QJsonDocument::fromJson(store_.stateValue(kStoppedEarlyRun).toUtf8()).object();
    state_.qqResumeTask = stopped.value("task").toString();
    state_.qqResumeTotal = stopped.value("total").toInt();
    state_.qqResumeDone = stopped.value("done").toInt();
    const bool started = resumeRun(stopped.value("task").toString());
    if (started)
        store_.setStateValue(kStoppedEarlyRun, QString());
    return started;
}

void RunControl::useGaodeKeyFromSettings() {
    if (!primary_)
        return;
    const QString key = trimWhite(inputs_.gaodeKey());
    if (key.isEmpty()) {
        // The installed page as it is: one that already holds a key works.
        primary_->setHostPageSource({});
        return;
    }
    const QString code = trimWhite(inputs_.gaodeSecurityCode());
    // The installed page is the template; the key is put in each time the
    // browser serves it, so it never sits in a file a page could name.
    // Checked once here, so a template without a key line is said at start.
    QByteArray page;
    QString error;
    if (!readInstalledHostPage(&page, &error) || !fillGaodeHostPage(page, key, code, &error)) {
        showMessage(error + QStringLiteral("；将使用原有页面"));
        primary_->setHostPageSource({});
        return;
    }
    primary_->setHostPageSource([key, code](QByteArray* html, QString* why) {
        QByteArray installed;
        if (!readInstalledHostPage(&installed, why))
            return false;
        const std::optional<QByteArray> filled = fillGaodeHostPage(installed, key, code, why);
        if (!filled)
            return false;
        *html = *filled;
        return true;
    });
}

bool RunControl::tencentKeysUsable(const QString& text) {
    const TencentKeyList keys = parseTencentKeyLines(text);
    const bool tooShort =
        keys.keys.isEmpty() || std::any_of(keys.keys.begin(), keys.keys.end(),
                                           [](const QString& k) { return k.size() < kMinTencentKeyLength; });
    if (tooShort) {
        showMessage(QStringLiteral("请先在参数设置中填写腾讯地图Key"));
    } else if (!keys.problems.isEmpty()) {
        showMessage(keys.problems.join(QLatin1Char('\n')));
    } else {
        return true;
    }
    view_.showSettings();
    return false;
}

void RunControl::rememberStoppedRun() {
    // Only a run whose keys all ran out can go on later where it stopped:
    // a changed page or a refused Gaode key wants the user first.
    if (state_.keyFigures.isEmpty())
        return;
    store_.setStateValue(kStoppedEarlyRun,
                         QString::fromUtf8(QJsonDocument(QJsonObject{{"provider", state_.providerCode},
                                                                     {"task", currentTaskString()},
                                                                     {"total", state_.qqTotalCount},
                                                                     {"done", state_.qqDonePages}})
                                               .toJson(QJsonDocument::Compact)));
}

} // namespace vantorel
