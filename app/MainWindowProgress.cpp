// The main window following a run: the progress bar in the status bar
// (coalesced to a few updates a second), the open run report refreshed as
// tasks end, and what the window says when a run ends without any answer.
#include "app/MainWindow.h"

#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "app/RunEndNotice.h"
#include "app/RunEnding.h"
#include "dialogs/RunReportDialog.h"
#include "support/NetworkErrorText.h"
#include "support/Messages.h"

#include <QLabel>
#include <QTimer>
#include <utility>

namespace vantorel {

namespace {

// "1:05", "12:34", "1:02:03".
QString duration(qint64 ms) {
    const qint64 s = (ms + 500) / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// "不到1分钟", "3分钟", "1小时5分钟": whole minutes, rounded up.
QString minutes(qint64 ms) {
    if (ms < 60000)
        return QStringLiteral("不到1分钟");
    const qint64 m = (ms + 59999) / 60000;
    if (m < 60)
        return QStringLiteral("%1分钟").arg(m);
    if (m % 60 == 0)
        return QStringLiteral("%1小时").arg(m / 60);
    return QStringLiteral("%1小时%2分钟").arg(m / 60).arg(m % 60);
}

} // namespace

QString TForm1::progressText(const RunProgress& p, bool running) {
    const QString sep = QStringLiteral(" · ");
    const QString count = QStringLiteral("本次%1条").arg(p.runAccepted);
    if (!running)
        return QStringLiteral("%1/%2个任务已结束").arg(p.tasksDone).arg(p.tasksTotal) + sep + count + sep +
               QStringLiteral("用时") + duration(p.elapsedMs);
    QStringList parts{QStringLiteral("第%1/%2个任务").arg(p.taskNumber).arg(p.tasksTotal)};
    const QString place = p.district.trimmed().isEmpty() ? p.city.trimmed() : p.district.trimmed();
    if (!place.isEmpty())
        parts << place;
    parts << count;
    parts << (p.remainingMs < 0 ? QStringLiteral("剩余时间估算中")
                                : QStringLiteral("约剩") + minutes(p.remainingMs));
    return parts.join(sep);
}

void TForm1::showProgress() {
    if (!runControl_)
        return;
    const RunProgress p = runControl_->progress();
    statusBar_->setProgress(p.tasksDone, p.tasksTotal, progressText(p, runControl_->isRunning()));
    // A task has ended: an open report shows it.
    if (p.tasksDone != reportedTasksDone_) {
        reportedTasksDone_ = p.tasksDone;
        if (runReport_ && runReport_->isVisible())
            runReport_->refresh();
    }
}

QString TForm1::noAnswerText(const TaskLedger& ledger) {
    const QList<TaskReport>& closed = ledger.closed();
    if (closed.isEmpty() || ledger.anyAnswered())
        return {};
    QString reason;
    bool endedByItself = false;
    for (const TaskReport& r : closed) {
        if (r.outcome != TaskOutcome::Stopped)
            endedByItself = true;
        if (!reason.isEmpty() || r.detail.isEmpty())
            continue;
        if (r.outcome == TaskOutcome::Refused)
            reason = r.detail;
        else if (r.outcome == TaskOutcome::NetworkFailure)
            reason = QStringLiteral("网络失败，") + networkFailureText(r.provider, r.detail);
    }
    if (!endedByItself)
        return {};
    if (reason.isEmpty())
        reason = QStringLiteral("%1个任务均无响应").arg(closed.size());
    return QStringLiteral("采集结束，但地图服务没有应答任何任务：") + reason;
}

void TForm1::runEnded() {
    progressTimer_.stop();
    progressPending_ = false;
    showProgress();
    if (runReport_ && runReport_->isVisible())
        runReport_->refresh();
    // Shown once the stop has run its course: a run stopped by a failure of
    // the program's own (the store, the browser) says so itself, with
    // "采集已停止" in panel 0, and is not told again. A window that is
    // closing says nothing more.
    if (!runControl_ || closing_)
        return;
    // A run that ran out of tasks with some of them failed says how many and
    // why, beside the link to its report (the status bar says it too).
    const RunEnding ending = summarizeRun(runControl_->ledger().closed(), resultNumLabel_->text());
    runEndNotice_->showLine(runControl_->finished() && ending.anyFailed() ? ending.line : QString());
    pendingNoAnswer_ = runControl_->serviceNeverAnswered() ? noAnswerText(runControl_->ledger()) : QString();
    if (pendingNoAnswer_.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        const QString text = std::exchange(pendingNoAnswer_, QString());
        if (text.isEmpty() || statusText(0).startsWith(QStringLiteral("采集已停止")) ||
            (runControl_ && runControl_->isRunning()))
            return;
        statusBar_->setPanelText(0, text);
        showWarning(text);
    });
}

} // namespace vantorel
