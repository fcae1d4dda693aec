// The main window TForm1: banner, result grid, control panel and status bar.
// It is the program's RunInputs (what run control reads from the user) and
// RunView (what run control shows); its buttons hand over to run control and
// to the export writers. Built without run control, intake or dialogs it is
// still a complete window (those hand-overs then do nothing), which is how
// tests construct it. Main thread only.
//
// The window opens at its design size (1105×658, shorter on a small screen,
// never larger than the screen's free area) and can be resized down to
// kMinimumWidth×kMinimumHeight, which fits a 1024×768 desk with a task bar;
// the grid and the text columns take the extra space. Its definitions are
// split by concern: MainWindow.cpp (wiring, buttons, lifecycle),
// MainWindowPanel.cpp (the control panel's layout and tab order),
// MainWindowProgress.cpp (progress and run endings), MainWindowInputs.cpp
// (RunInputs, the inputs kept between sessions, the pre-run questions),
// MainWindowExport.cpp (the export buttons).
#pragma once

#include "app/RunInputs.h"
#include "app/StartupUpdater.h"
#include "export/ExportResult.h"

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace vantorel {

class LinkLabel;
class MainWindowStatusBar;
class RecordIntake;
class ResultModel;
class RunControl;
class RunEndNotice;
class RunReportDialog;
class ServiceCheckLauncher;
class TaskLedger;
class TForm3;
struct RunProgress;
class TForm5;

class TForm1 : public QWidget, public RunInputs, public RunView {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1105;
    static constexpr int kClientHeight = 658;
    static constexpr int kSmallScreenHeight = 500;
    static constexpr int kPanelHeight = 237;
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 480;
    // The progress panel is updated at most this often.
    static constexpr int kProgressIntervalMs = 250;

    // model: the result grid's model; null makes the window own one.
    explicit TForm1(ResultModel* model = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Client height for a screen of the given height: 500 below 750 pixels.
    static int clientHeightForScreen(int screenHeight);
    // The window's size and place on a screen's free area: the design size,
    // shrunk to fit (not below the minimum), centred, its top-left corner
    // never off the area. frameExtra: what the window manager's frame adds.
    static QRect placementOnScreen(const QSize& size, const QRect& available, const QSize& frameExtra);

    // --- wiring (each may be left unset) --------------------------------
    // The inputs kept in the settings dialog's file are restored now.
    void setDialogs(TForm3* cityDialog, TForm5* settings);
    // Run control's progress goes to the progress panel (at most four times
    // a second), the end of a run is checked for a service that answered
    // nothing, and an open run report follows the tasks as they end.
    void setRunControl(RunControl* runControl);
    // Intake's notices go to status panel 1, its count to resultNumLabel.
    void setIntake(RecordIntake* intake);
    // The store file the export buttons read (qmr.db beside the program).
    void setStorePath(const QString& path) { storePath_ = path; }
    // The folder the export dialog opens in: the last one used, at first
    // the user's documents folder.
    const QString& exportFolder() const { return exportFolder_; }
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }
    // Asks for an export target; "" cancels. Defaults to a save-file dialog.
    using SaveFileAsker = std::function<QString(ExportFormat format, const QString& suggestedName)>;
    void setSaveFileAsker(SaveFileAsker asker) { askSaveFile_ = std::move(asker); }

    ResultModel& resultModel() { return *model_; }
    QTableView* grid() const { return grid_; }
    const StartupUpdater& updater() const { return updater_; }

    // Lays out the grid: column 0 hidden, header texts, widths, no cell
    // selected.
    void InitDataQQTable();

    // --- button handlers ------------------------------------------------
    // Start, stop and clear hand over to run control (nothing without one).
    // Start first keeps the inputs and, when typed cities are not in the
    // city table or were completed from a partial name, asks whether to go
    // on. Clear asks first when stored records were never exported.
    void caijiClick();
    void stopBtnClick();
    void clearBtnClick();
    // Fills the built-in default key into an empty key field, then shows the
    // settings dialog without waiting.
    void Button12Click();
    void selectCityLabelClick();
    // Shows the run report (every task since the results were last
    // cleared); it is read from the store each time it is shown.
    void runReportClick();
    RunReportDialog* runReport() const { return runReport_; }
    RunEndNotice* runEndNotice() const { return runEndNotice_; }
    ServiceCheckLauncher* serviceCheck() const { return serviceCheck_; }
    // Export of every stored record. An empty store shows the message
    // "没有可导出的数据" and asks for no file; otherwise the target is asked
    // for (the format's suffix added, a name that is not a file name refused
    // and asked for again, an existing file replaced only when the user
    // agrees), written, marked as exported and the outcome shown.
    void exportClick(ExportFormat format);

    // Writes the inputs kept between sessions to the settings file (none
    // without a settings dialog). Failures go to standard error only.
    void saveInputs() const;

    // --- RunInputs ------------------------------------------------------
    QString cityMemoText() const override;
    QString keywordMemoText() const override;
    bool countyLevel() const override;
    int selectedProvider() const override;
    QStringList selectedCities(bool withSheng) const override;
    QString titleExcludeText() const override;
    QString addressExcludeText() const override;
    QString tencentKey() const override;
    QString gaodeKey() const override;
    QString gaodeSecurityCode() const override;
    bool noLandline() const override;
    bool requireContact() const override;
    bool phoneDedup() const override;

    // --- RunView --------------------------------------------------------
    void setStatusText(int panel, const QString& text) override;
    void setRunning(bool running) override;
    void showSettings() override;

    QString statusText(int panel) const;
    // The progress bar's text: task n/N, the district (or city) being
    // searched, the records this run accepted and the estimate of the time
    // left ("第3/14个任务 · 上城区 · 本次73条 · 约剩1分钟"); a run that has
    // ended shows its tasks, records and time.
    static QString progressText(const RunProgress& progress, bool running);
    // What the window says when a run ended without any task answered by
    // the service: the reason of the first refused or failed task. Empty
    // when some task was answered, or when the user stopped the run before
    // any task had ended by itself.
    static QString noAnswerText(const TaskLedger& ledger);
    // A failure that reached the event loop (or a button) as an exception:
    // a running run is stopped, the status says why, and one warning is
    // shown in plain words. The window stays ready for the next action.
    void showError(const QString& what);
    void setResultCountText(const QString& text);

signals:
    // The window has closed; the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildControlPanel();
    // Tab walks the controls in the order they appear on screen.
    void setScreenTabOrder();
    void restoreInputs();
    // The typed cities against the city table; true to start the run.
    bool confirmCities();
    QString chooseExportFile(ExportFormat format);
    // Calls the run control action; an exception is shown with showMessage.
    void handOver(void (RunControl::*action)());
    QString askSaveFile(ExportFormat format, const QString& suggestedName);
    void showProgress();
    void runEnded();

    ResultModel* model_;
    bool ownsModel_;
    TForm3* cityDialog_ = nullptr;
    TForm5* settings_ = nullptr;
    RunControl* runControl_ = nullptr;
    QString storePath_;
    QString exportFolder_;
    SaveFileAsker askSaveFile_;
    StartupUpdater updater_;
    bool shownOnce_ = false;
    // The window is closing: a run it stops says nothing more.
    bool closing_ = false;
    RunReportDialog* runReport_ = nullptr;
    RunEndNotice* runEndNotice_ = nullptr;
    ServiceCheckLauncher* serviceCheck_ = nullptr;
    // Coalesces run control's progress signals into a few updates a second.
    QTimer progressTimer_;
    bool progressPending_ = false;
    int reportedTasksDone_ = 0;
    // The no-answer message of the run that just ended, until it is shown.
    QString pendingNoAnswer_;

    QTableView* grid_ = nullptr;
    QList<QRadioButton*> providerButtons_; // in provider code order 1..7
    QPlainTextEdit* cityMemo_ = nullptr;
    QPlainTextEdit* keywordMemo_ = nullptr;
    QLineEdit* excludeEdit_ = nullptr;
    QLineEdit* excludeEditAddr_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QCheckBox* checkBox3_ = nullptr;
    QPushButton* caiji_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QPushButton* button12_ = nullptr;
    QList<QPushButton*> exportButtons_; // CSV, Excel, vcf, GeoJSON, KML, 运行报告
    QLabel* resultNumLabel_ = nullptr;
    MainWindowStatusBar* statusBar_ = nullptr;
};

} // namespace vantorel
