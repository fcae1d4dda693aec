#include "app/MainWindow.h"

#include "app/AppInfo.h"
#include "app/MainWindowBanner.h"
#include "app/RunEndNotice.h"
#include "app/RunEnding.h"
#include "app/ServiceCheckLauncher.h"
#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "app/UserMessages.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/RunReportDialog.h"
#include "dialogs/SaveFileDialog.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "export/Exporter.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Messages.h"
#include "tasks/DBconn.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <utility>

namespace vantorel {

namespace {

QLabel* label(const QString& text, QWidget* parent, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

template <class W> W* named(W* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QString exportFilter(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral("CSV 文件 (*.csv)");
    case ExportFormat::Xlsx:
        return QStringLiteral("Excel 文件 (*.xlsx)");
    case ExportFormat::Vcf:
        return QStringLiteral("vCard 文件 (*.vcf)");
    case ExportFormat::GeoJson:
        return QStringLiteral("GeoJSON 文件 (*.geojson)");
    case ExportFormat::Kml:
        return QStringLiteral("KML 文件 (*.kml)");
    }
    return {};
}

QString exportSuffix(ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral(".csv");
    case ExportFormat::Xlsx:
        return QStringLiteral(".xlsx");
    case ExportFormat::Vcf:
        return QStringLiteral(".vcf");
    case ExportFormat::GeoJson:
        return QStringLiteral(".geojson");
    case ExportFormat::Kml:
        return QStringLiteral(".kml");
    }
    return {};
}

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
    int height = kClientHeight;
    if (const QScreen* s = screen())
        height = clientHeightForScreen(s->geometry().height());
    setFixedSize(kClientWidth, height);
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

    layout->addWidget(buildControlPanel());
    // How a run with failed tasks ended, with the way to its report.
    runEndNotice_ = new RunEndNotice(this);
    layout->addWidget(runEndNotice_);
    connect(runEndNotice_, &RunEndNotice::reportRequested, this, &TForm1::runReportClick);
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

QWidget* TForm1::buildControlPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(kPanelHeight);

    auto* providers =
        named(new QGroupBox(QStringLiteral("选择地图"), panel), "providerGroup", {8, 4, 112, 226});
    const std::pair<const char*, const char*> buttons[] = {
        {"GaodeRadioBtn", "高德地图"}, {"RadioBtn360", "360地图"},      {"BaiduRadioBtn", "百度地图"},
        {"SogouRadioBtn", "搜狗地图"}, {"TengxunRadioBtn", "腾讯地图"}, {"TubaRadioBtn", "图吧"},
        {"TianRadioBtn", "天地图"}};
    int y = 24;
    for (const auto& [name, text] : buttons) {
        auto* b = named(new QRadioButton(QString::fromUtf8(text), providers), name, {12, y, 96, 22});
        providerButtons_ << b;
        y += 28;
    }
    providerButtons_.front()->setChecked(true);

    label(QStringLiteral("输入或选择城市"), panel, {130, 6, 140, 16});
    label(QStringLiteral("（多个城市一行一个）"), panel, {130, 22, 150, 16});
    auto* selectCity =
        named(new LinkLabel(QStringLiteral("选择城市"), panel), "selectCityLabel", {282, 6, 56, 16});
    cityMemo_ = named(new QPlainTextEdit(panel), "cityMemo", {130, 42, 208, 186});

    label(QStringLiteral("输入行业关键词，如：餐饮"), panel, {348, 6, 200, 16});
    label(QStringLiteral("(一行一个)"), panel, {348, 22, 150, 16});
    keywordMemo_ = named(new QPlainTextEdit(panel), "keywordMemo", {348, 42, 208, 186});

    label(QStringLiteral("标题排除的词，多个词的用空格分开"), panel, {568, 6, 244, 16});
    excludeEdit_ = named(new QLineEdit(panel), "excludeEdit", {568, 24, 244, 24});
    label(QStringLiteral("地址排除的词，多个词的用空格分开"), panel, {568, 56, 244, 16});
    excludeEditAddr_ = named(new QLineEdit(panel), "excludeEditAddr", {568, 74, 244, 24});
    checkBox1_ = named(new QCheckBox(QStringLiteral("不要座机"), panel), "CheckBox1", {568, 112, 244, 22});
    checkBox2_ = named(new QCheckBox(QStringLiteral("不要没有联系方式的数据"), panel), "CheckBox2",
                       {568, 140, 244, 22});
    checkBox3_ = named(new QCheckBox(QStringLiteral("采集到县级"), panel), "CheckBox3", {568, 168, 244, 22});
    checkBox3_->setChecked(true);

    caiji_ = named(new QPushButton(QStringLiteral("开始采集"), panel), "caiji", {826, 10, 130, 44});
    QFont bold = caiji_->font();
    bold.setBold(true);
    caiji_->setFont(bold);
    stopBtn_ = named(new QPushButton(QStringLiteral("停止采集"), panel), "stopBtn", {966, 10, 130, 44});
    stopBtn_->setEnabled(false);
    clearBtn_ = named(new QPushButton(QStringLiteral("清空"), panel), "clearBtn", {826, 64, 130, 30});
    button12_ = named(new QPushButton(QStringLiteral("参数设置"), panel), "Button12", {966, 64, 130, 30});

    label(QStringLiteral("成功采集条数："), panel, {826, 112, 96, 26})
        ->setObjectName(QStringLiteral("Label9"));
    resultNumLabel_ = named(new QLabel(QStringLiteral("0"), panel), "resultNumLabel", {922, 108, 174, 32});
    QFont count = resultNumLabel_->font();
    count.setPointSize(12);
    count.setBold(true);
    resultNumLabel_->setFont(count);

    auto* exportCsv =
        named(new QPushButton(QStringLiteral("导出到CSV"), panel), "exportCsvBtn", {826, 152, 86, 30});
    auto* exportXlsx =
        named(new QPushButton(QStringLiteral("导出到Excel"), panel), "exportExcelBtn", {918, 152, 86, 30});
    auto* exportVcf =
        named(new QPushButton(QStringLiteral("导出到vcf"), panel), "exportVcfBtn", {1010, 152, 86, 30});
    // The map formats, in WGS-84.
    auto* exportGeoJson =
        named(new QPushButton(QStringLiteral("导出到GeoJSON"), panel), "exportGeoJsonBtn", {826, 190, 86, 30});
    auto* exportKml =
        named(new QPushButton(QStringLiteral("导出到KML"), panel), "exportKmlBtn", {918, 190, 86, 30});
    auto* runReport =
        named(new QPushButton(QStringLiteral("运行报告"), panel), "runReportBtn", {1010, 190, 86, 30});

    connect(caiji_, &QPushButton::clicked, this, &TForm1::caijiClick);
    connect(stopBtn_, &QPushButton::clicked, this, &TForm1::stopBtnClick);
    connect(clearBtn_, &QPushButton::clicked, this, &TForm1::clearBtnClick);
    connect(button12_, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(selectCity, &LinkLabel::clicked, this, &TForm1::selectCityLabelClick);
    connect(exportCsv, &QPushButton::clicked, this, [this] { exportClick(ExportFormat::Csv); });
    connect(exportXlsx, &QPushButton::clicked, this, [this] { exportClick(ExportFormat::Xlsx); });
    connect(exportVcf, &QPushButton::clicked, this, [this] { exportClick(ExportFormat::Vcf); });
    connect(exportGeoJson, &QPushButton::clicked, this, [this] { exportClick(ExportFormat::GeoJson); });
    connect(exportKml, &QPushButton::clicked, this, [this] { exportClick(ExportFormat::Kml); });
    connect(runReport, &QPushButton::clicked, this, &TForm1::runReportClick);
    // One probe search per service, in a dialog of its own.
    auto* checkServices =
        named(new QPushButton(QStringLiteral("检测服务"), panel), "checkServicesBtn", {568, 198, 100, 26});
    serviceCheck_ = new ServiceCheckLauncher(this, [this] { return tencentKey(); });
    connect(checkServices, &QPushButton::clicked, serviceCheck_, &ServiceCheckLauncher::show);
    return panel;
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
}

void TForm1::setDialogs(TForm3* cityDialog, TForm5* settings) {
    cityDialog_ = cityDialog;
    settings_ = settings;
}

void TForm1::setIntake(RecordIntake* intake) {
    connect(intake, &RecordIntake::statusText, this, [this](const QString& text) { setStatusText(1, text); });
    connect(intake, &RecordIntake::countTextChanged, this, &TForm1::setResultCountText);
    setResultCountText(intake->resultNumText());
    // Records kept from earlier sessions beyond the grid's bound.
    if (intake->hiddenCount() > 0)
        setStatusText(0, QStringLiteral("表格显示最近%1条，另有%2条较早的记录已保存，导出时一并导出")
                             .arg(intake->resultCount())
                             .arg(intake->hiddenCount()));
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
    handOver(&RunControl::caijiClick);
}

void TForm1::stopBtnClick() {
    handOver(&RunControl::stopBtnClick);
}

void TForm1::clearBtnClick() {
    handOver(&RunControl::clearBtnClick);
    if (runControl_ && !runControl_->isRunning()) {
        statusBar_->setPanelText(MainWindowStatusBar::kProgressPanel, QString());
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

void TForm1::exportClick(ExportFormat format) {
    qint64 stored = 0;
    try {
        stored = RecordStore::count(storePath_);
    } catch (const std::exception& e) {
        showWarning(QStringLiteral("导出失败：") + userErrorText(QString::fromUtf8(e.what()), storePath_));
        return;
    }
    if (stored == 0) {
        showMessage(nothingToExportText());
        return;
    }
    const QString suggested = QStringLiteral("采集结果") + exportSuffix(format);
    QString file = askSaveFile(format, suggested);
    if (file.isEmpty())
        return;
    if (!file.endsWith(exportSuffix(format), Qt::CaseInsensitive))
        file += exportSuffix(format);
    ExportOptions options;
    options.wgs84Columns = settings_ && settings_->wgs84Columns();
    const ExportResult result = exportRecords(format, storePath_, file, options);
    if (result.ok()) {
        QString text = QStringLiteral("导出完成，共%1条：%2").arg(result.count).arg(QDir::toNativeSeparators(file));
        if (result.skipped > 0)
            text += QStringLiteral("\n另有%1条没有坐标，未导出").arg(result.skipped);
        showMessage(text);
    } else if (result.status == ExportResult::Status::Failed) {
        showWarning(plainMessageText(result.message, file));
    } else {
        showMessage(result.message);
    }
}

QString TForm1::askSaveFile(ExportFormat format, const QString& suggestedName) {
    if (askSaveFile_)
        return askSaveFile_(format, suggestedName);
    return askSaveFileName(this, QStringLiteral("exportDialog"), QStringLiteral("导出"), exportFilter(format),
                           &exportFolder_, suggestedName);
}

void TForm1::runReportClick() {
    if (!runReport_)
        runReport_ = new RunReportDialog(storePath_, this);
    runReport_->setExportFolder(exportFolder_);
    runReport_->show();  // reads the store again
    runReport_->raise();
    runReport_->activateWindow();
}

// --- run progress ---------------------------------------------------------------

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

} // namespace

QString TForm1::progressText(const RunProgress& p, bool running) {
    const QString sep = QStringLiteral(" · ");
    if (!running)
        return QStringLiteral("任务 %1/%2").arg(p.tasksDone).arg(p.tasksTotal) + sep +
               QStringLiteral("采用 %1").arg(p.accepted) + sep + QStringLiteral("用时 ") + duration(p.elapsedMs);
    QStringList place;
    for (const QString& part : {p.city, p.district, p.keyword})
        if (!part.trimmed().isEmpty())
            place << part.trimmed();
    QString text = place.join(QLatin1Char(' '));
    if (!text.isEmpty())
        text += sep;
    text += QStringLiteral("任务 %1/%2").arg(p.taskNumber).arg(p.tasksTotal) + sep +
            QStringLiteral("采用 %1").arg(p.accepted) + sep + QStringLiteral("用时 ") + duration(p.elapsedMs) + sep;
    text += p.remainingMs < 0 ? QStringLiteral("剩余 估算中") : QStringLiteral("剩余约 ") + duration(p.remainingMs);
    return text;
}

void TForm1::showProgress() {
    if (!runControl_)
        return;
    const RunProgress p = runControl_->progress();
    statusBar_->setPanelText(MainWindowStatusBar::kProgressPanel, progressText(p, runControl_->isRunning()));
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
            reason = QStringLiteral("网络失败，") + r.detail;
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
    // "采集已停止" in panel 0, and is not told again.
    if (!runControl_)
        return;
    // A run that ran out of tasks with some of them failed says how many and
    // why, beside the link to its report (the status bar says it too).
    const RunEnding ending = summarizeRun(runControl_->ledger().closed(), resultNumLabel_->text());
    runEndNotice_->showLine(runControl_->finished() && ending.anyFailed() ? ending.line : QString());
    pendingNoAnswer_ =
        runControl_->serviceNeverAnswered() ? noAnswerText(runControl_->ledger()) : QString();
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

// --- RunInputs ----------------------------------------------------------------

QString TForm1::cityMemoText() const {
    return cityMemo_->toPlainText();
}
QString TForm1::keywordMemoText() const {
    return keywordMemo_->toPlainText();
}
bool TForm1::countyLevel() const {
    return checkBox3_->isChecked();
}

int TForm1::selectedProvider() const {
    for (int i = 0; i < providerButtons_.size(); ++i)
        if (providerButtons_[i]->isChecked())
            return i + 1;
    return 0;
}

QStringList TForm1::selectedCities(bool withSheng) const {
    return cityDialog_ ? cityDialog_->getSelectedCity(withSheng) : QStringList();
}

QString TForm1::titleExcludeText() const {
    return excludeEdit_->text();
}
QString TForm1::addressExcludeText() const {
    return excludeEditAddr_->text();
}
QString TForm1::tencentKey() const {
    return settings_ ? settings_->key() : QString();
}
bool TForm1::noLandline() const {
    return checkBox1_->isChecked();
}
bool TForm1::requireContact() const {
    return checkBox2_->isChecked();
}
bool TForm1::phoneDedup() const {
    return settings_ && settings_->phoneDedup();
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
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

} // namespace vantorel
