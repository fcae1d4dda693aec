// The run report window "运行报告": every task since the results were last
// cleared, read from the store's report table, with how it ended. A click on
// a column header sorts by it (numbers as numbers); "导出CSV" writes the
// table as shown, in the order shown. The table is read again whenever the
// window is shown and when refresh() is called (the main window does so
// when a task ends while the report is open).
//
// Modeless; hidden, not destroyed, when closed. Main thread only.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace vantorel {

class RunReportModel;

class RunReportDialog : public QDialog {
    Q_OBJECT
public:
    // storePath: the store whose report table is shown.
    explicit RunReportDialog(QString storePath, QWidget* parent = nullptr);

    // Reads the report table again. A store that cannot be read leaves the
    // table empty and says why above it; nothing is thrown.
    void refresh();

    // Writes the rows as shown (sorted as shown, outcome labels) to file:
    // UTF-8 with a byte-order mark, the header line, CRLF line ends, cells
    // quoted and neutralised as the record export does. Nothing is left
    // behind on failure. False with *error set when it could not be written.
    bool exportCsv(const QString& file, QString* error) const;
    // The button: asks for a file (".csv" added before an existing file is
    // asked about, names that are not file names refused) and exports; the
    // outcome is shown.
    void exportClick();

    // Asks for the export target; "" cancels. Defaults to the program's
    // save-file dialog, opened in exportFolder().
    using SaveFileAsker = std::function<QString(const QString& suggestedName)>;
    void setSaveFileAsker(SaveFileAsker asker) { askSaveFile_ = std::move(asker); }
    const QString& exportFolder() const { return exportFolder_; }
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }

    RunReportModel& model() const { return *model_; }
    QTableView* table() const { return table_; }
    QString summaryText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSummary();

    QString storePath_;
    QString exportFolder_;
    SaveFileAsker askSaveFile_;
    RunReportModel* model_;
    QSortFilterProxyModel* proxy_;
    QTableView* table_;
    QLabel* summary_;
    QString readError_;
};

} // namespace vantorel
