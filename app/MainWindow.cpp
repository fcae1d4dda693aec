#include "app/MainWindow.h"

#include "app/AppInfo.h"
#include "app/MainWindowBanner.h"
#include "app/GridColumnFitter.h"
#include "app/RunEndNotice.h"
#include "app/RunEnding.h"
#include "app/ServiceCheckLauncher.h"
#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "app/RunQuestions.h"
#include "app/UserMessages.h"
#include "support/Questions.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/RunReportDialog.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "export/ExportMark.h"
#include "results/RecordIntake.h"
#include "results/ResultModel.h"
#include "support/Messages.h"
#include "tasks/DBconn.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <utility>

namespace vantorel {

namespace {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

} // namespace

TForm1::TForm1(ResultModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model ? model : new ResultModel()), ownsModel_(model == nullptr),
      storePath_(DBconn::defaultPath()), exportFolder_(documentsFolder()) {
    setObjectName(QStringLiteral("Form1"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Screen rule first, then the caption, then the grid (creation order).
    // The design size is where the window opens; it fits the screen when
    // shown (showEvent) and can be resized down to the minimum.
    int height = kClientHeight;
    if (const QScreen* s = screen())
        height = clientHeightForScreen(s->geometry().height());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kClientWidth, height);
    setWindowTitle(mainWindowCaption());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new MainWindowBanner(this));

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(ResultModel::kRowHeight);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setShowGrid(true);
    // A focus that arrives without a click would make the first cell current.
    grid_->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(grid_, 1);
    InitDataQQTable();
    // The columns share whatever width the grid has.
    new GridColumnFitter(grid_, std::span<const int>(ResultModel::kColumnWidths),
                         {ResultModel::CoordinatesColumn, ResultModel::UrlColumn});

    layout->addWidget(buildControlPanel());
    // How a run with failed tasks ended, with the way to its report.
    runEndNotice_ = new RunEndNotice(this);
    layout->addWidget(runEndNotice_);
    connect(runEndNotice_, &RunEndNotice::reportRequested, this, &TForm1::runReportClick);
    setScreenTabOrder();
    statusBar_ = new MainWindowStatusBar(this);
    layout->addWidget(statusBar_);

    cityMemo_->clear();
    keywordMemo_->clear();

    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        if (!std::exchange(progressPending_, false))
            return;
        showProgress();
        progressTimer_.start();
    });
}

TForm1::~TForm1() {
    grid_->setModel(nullptr);
    if (ownsModel_)
        delete model_;
}

int TForm1::clientHeightForScreen(int screenHeight) {
    return screenHeight < 750 ? kSmallScreenHeight : kClientHeight;
}

QRect TForm1::placementOnScreen(const QSize& size, const QRect& available, const QSize& frameExtra) {
    const int width = std::max(kMinimumWidth, std::min(size.width(), available.width() - frameExtra.width()));
    const int height = std::max(kMinimumHeight, std::min(size.height(), available.height() - frameExtra.height()));
    QRect frame(0, 0, width + frameExtra.width(), height + frameExtra.height());
    frame.moveCenter(available.center());
    // A window larger than the screen keeps its title bar and left edge
    // (编号, the map buttons) on the screen.
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return QRect(frame.topLeft(), QSize(width, height));
}

void TForm1::InitDataQQTable() {
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        const int width = ResultModel::kColumnWidths[column];
        if (width < 0) {
            grid_->hideColumn(column);
        } else {
            grid_->showColumn(column);
            grid_->setColumnWidth(column, width);
        }
    }
    grid_->clearSelection();
    grid_->setCurrentIndex(QModelIndex());
}

void TForm1::setRunControl(RunControl* runControl) {
    if (runControl_)
        disconnect(runControl_, nullptr, this, nullptr);
    runControl_ = runControl;
    if (!runControl_)
        return;
    // The first change is shown at once; changes within the next interval
    // are shown together at its end.
    connect(runControl_, &RunControl::progressChanged, this, [this] {
        if (progressTimer_.isActive()) {
            progressPending_ = true;
            return;
        }
        showProgress();
        progressTimer_.start();
    });
    connect(runControl_, &RunControl::runStopped, this, &TForm1::runEnded);
    connect(runControl_, &QObject::destroyed, this, [this] { runControl_ = nullptr; });
    // The failure has been shown; a no-answer message would only repeat it.
    connect(runControl_, &RunControl::runFailed, this, [this] { pendingNoAnswer_.clear(); });
    connect(runControl_, &RunControl::runStoppedEarly, this, [this] { pendingNoAnswer_.clear(); });
}

void TForm1::setDialogs(TForm3* cityDialog, TForm5* settings) {
    cityDialog_ = cityDialog;
    settings_ = settings;
    restoreInputs();
}

void TForm1::setIntake(RecordIntake* intake) {
    connect(intake, &RecordIntake::statusText, this, [this](const QString& text) { setStatusText(1, text); });
    connect(intake, &RecordIntake::countTextChanged, this, &TForm1::setResultCountText);
    // The stored records may still be on their way (read in the background
    // while the window is already shown): the count and the note follow.
    const auto showStored = [this, intake] {
        setResultCountText(intake->resultNumText());
        // Records kept from earlier sessions beyond the grid's bound.
        if (intake->hiddenCount() > 0)
            setStatusText(0, QStringLiteral("表格显示最近%1条，另有%2条较早的记录已保存，导出时一并导出")
                                 .arg(intake->resultCount())
                                 .arg(intake->hiddenCount()));
    };
    connect(intake, &RecordIntake::loaded, this, showStored);
    showStored();
}

// --- buttons ----------------------------------------------------------------

// Store and file errors of run control are not handled there; they end up
// here and are shown to the user, as the default error report would. An
// exception must not cross the event loop.
void TForm1::handOver(void (RunControl::*action)()) {
    if (!runControl_)
        return;
    try {
        (runControl_->*action)();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TForm1::showError(const QString& what) {
    // The details stay available to whoever reads standard error.
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    const QString text = plainMessageText(what, storePath_);
    // A start that failed half-way must not leave the window "running".
    if (runControl_ && runControl_->isRunning()) {
        runControl_->stopBtnClick();
        setStatusText(0, QStringLiteral("采集已停止：") + text);
        showWarning(QStringLiteral("采集已停止：") + text);
        return;
    }
    showWarning(text);
}

void TForm1::caijiClick() {
    runEndNotice_->showLine(QString());
    if (runControl_ && !runControl_->isRunning()) {
        // Kept before anything can fail: a run that crashes keeps its inputs.
        saveInputs();
        // A run that stopped early (every key retired) can go on where it
        // stopped, the next day or with another key.
        std::optional<std::pair<int, int>> stopped;
        try {
            stopped = runControl_->stoppedEarlyRun();
        } catch (const std::exception&) {
            // The store's own failure shows at the start below.
        }
        if (stopped && stopped->first == selectedProvider() &&
            askQuestion(QStringLiteral("上次采集因Key全部停用而提前停止，还有%1个任务未完成。是否接着上次的采集继续？")
                            .arg(stopped->second))) {
            try {
                runControl_->continueStoppedRun();
            } catch (const std::exception& e) {
                showError(QString::fromUtf8(e.what()));
            }
            return;
        }
        if (!confirmCities())
            return;
    }
    handOver(&RunControl::caijiClick);
}

void TForm1::stopBtnClick() {
    handOver(&RunControl::stopBtnClick);
}

void TForm1::clearBtnClick() {
    if (!runControl_ || runControl_->isRunning())
        return;
    // A store that cannot be read says so when it is cleared.
    qint64 unexported = 0;
    try {
        unexported = unexportedCount(storePath_);
    } catch (const std::exception&) {
    }
    const QString question = clearQuestion(unexported);
    if (!question.isEmpty() && !askQuestion(question))
        return;
    handOver(&RunControl::clearBtnClick);
    if (runControl_ && !runControl_->isRunning()) {
        statusBar_->clearProgress();
        if (runReport_ && runReport_->isVisible())
            runReport_->refresh();
    }
}

void TForm1::Button12Click() {
    if (settings_ && settings_->keyEdit()->text().isEmpty())
        settings_->keyEdit()->setText(TForm5::kDefaultKey);
    showSettings();
}

void TForm1::selectCityLabelClick() {
    if (!cityDialog_)
        return;
    cityDialog_->show();
    cityDialog_->raise();
    cityDialog_->activateWindow();
}

void TForm1::runReportClick() {
    if (!runReport_)
        runReport_ = new RunReportDialog(storePath_, this);
    runReport_->setExportFolder(exportFolder_);
    runReport_->show();  // reads the store again
    runReport_->raise();
    runReport_->activateWindow();
}

// --- RunView ------------------------------------------------------------------

void TForm1::setStatusText(int panel, const QString& text) {
    // Why a run stopped, in plain words (panel 1 holds listings' titles,
    // which are shown as they are).
    if (panel == 0 && text.startsWith(QStringLiteral("采集已停止")))
        statusBar_->setPanelText(panel, plainMessageText(text, storePath_));
    else
        statusBar_->setPanelText(panel, text);
}

QString TForm1::statusText(int panel) const {
    return statusBar_->panelText(panel);
}

void TForm1::setRunning(bool running) {
    caiji_->setText(running ? QStringLiteral("正在采集") : QStringLiteral("开始采集"));
    caiji_->setEnabled(!running);
    stopBtn_->setEnabled(running);
    // Clearing would empty the store under a run that is writing to it.
    clearBtn_->setEnabled(!running);
    // The key and the de-duplication mode are read while a run goes on;
    // they are changed between runs.
    const QString busy = running ? QStringLiteral("采集进行中，停止采集后才能修改参数") : QString();
    button12_->setEnabled(!running);
    button12_->setToolTip(busy);
    if (settings_) {
        settings_->setEnabled(!running);
        settings_->setToolTip(busy);
    }
}

void TForm1::showSettings() {
    if (!settings_)
        return;
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

void TForm1::setResultCountText(const QString& text) {
    resultNumLabel_->setText(text);
}

// --- lifecycle ------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
    if (!shownOnce_) {
        shownOnce_ = true;
        updater_.configure(StartupUpdater::kUpdateInfoUrl, kVersion);
        if (const QScreen* s = screen()) {
            const QRect placed =
                placementOnScreen(size(), s->availableGeometry(), frameGeometry().size() - size());
            resize(placed.size());
            move(placed.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A run still going ends as 停止 ends it: its open task goes into the
    // run report as stopped, with what it accepted.
    if (runControl_ && runControl_->isRunning()) {
        closing_ = true;
        handOver(&RunControl::stopBtnClick);
    }
    saveInputs();
    event->accept();
    emit closed();
}

} // namespace vantorel
