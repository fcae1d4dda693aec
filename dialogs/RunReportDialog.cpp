/*
 * Builds the run report window around RunReportModel, seen through a sorting proxy. refresh reads
 * the task rows through DBconn, hands them to the model and rewrites the summary line. showEvent
 * and exportClick both call refresh first, so each sees the current store. exportCsv walks the
 * proxy's rows and maps each one back to the model, so the file follows the order on screen.
 */
#include "dialogs/RunReportDialog.h"

#include "dialogs/ExportFileName.h"
#include "dialogs/RunReportModel.h"
#include "dialogs/SaveFileDialog.h"
#include "export/CsvWriter.h"
#include "support/Messages.h"
#include "tasks/TaskOutcome.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace vantorel {

RunReportDialog::RunReportDialog(QString storePath, QWidget* parent)
    : QDialog(parent), storePath_(std::move(storePath)), exportFolder_(QDir::homePath()),
      model_(new RunReportModel(this)), proxy_(new QSortFilterProxyModel(this)), table_(new QTableView(this)),
      summary_(new QLabel(this)) {
    setObjectName(QStringLiteral("RunReportDialog"));
    setWindowTitle(QStringLiteral("运行报告"));
    setModal(false);
    resize(1180, 480);

    proxy_->setSourceModel(model_);
    // Sorting uses kSortRole, so the count columns compare as numbers (9 before 10) instead of as
    // text. Locale-aware comparison orders the Chinese texts, and dynamic sorting sorts again
    // after setRows resets the model.
    proxy_->setSortRole(RunReportModel::kSortRole);
    proxy_->setSortLocaleAware(true);
    proxy_->setDynamicSortFilter(true);

    summary_->setObjectName(QStringLiteral("summaryLabel"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_->setObjectName(QStringLiteral("reportTable"));
    table_->setModel(proxy_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    // Unsorted until a header is clicked: the tasks in the order they ran.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The times in full; the detail takes what is left.
    const int time = table_->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-12 00:00:00")) + 16;
    // A network failure's outcome says what failed ("网络失败：证书无效").
    int outcome = 0;
    // The width fits the wider of two long network-failure texts plus 16 pixels, so the outcome
    // column shows them whole.
    for (const QString& longest : {QStringLiteral("网络失败：服务器长时间没有响应"),
                                   QStringLiteral("网络失败：服务器出错（HTTP 500）")})
        outcome = std::max(outcome, table_->fontMetrics().horizontalAdvance(longest) + 16);
    // One width per column, in RunReportModel::Column order. The array size ties the count to
    // ColumnCount, and the last column stretches anyway.
    const int widths[RunReportModel::ColumnCount] = {60, 80, 80, 80, time, time, 56, 50, 50, outcome, 160};
    for (int c = 0; c < RunReportModel::ColumnCount; ++c)
        table_->setColumnWidth(c, widths[c]);

    auto* exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    exportButton->setObjectName(QStringLiteral("exportReportBtn"));
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeBtn"));
    connect(exportButton, &QPushButton::clicked, this, &RunReportDialog::exportClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    updateSummary();
}

void RunReportDialog::refresh() {
    QList<DBconn::TaskRow> rows;
    // The old error is cleared before each read, so a later successful read drops its message.
    readError_.clear();
    try {
        rows = DBconn(storePath_).taskRows();
    } catch (const std::exception& e) {
        // On failure rows stays empty, so the model is cleared instead of keeping stale rows.
        readError_ = QString::fromUtf8(e.what());
    }
    model_->setRows(std::move(rows));
    updateSummary();
}

void RunReportDialog::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

// "共6个任务：完成 3，无结果 1，网络失败 1，服务拒绝 1".
void RunReportDialog::updateSummary() {
    if (!readError_.isEmpty()) {
        summary_->setText(QStringLiteral("无法读取运行报告：") + readError_);
        return;
    }
    const QList<DBconn::TaskRow>& rows = model_->rows();
    if (rows.isEmpty()) {
        summary_->setText(QStringLiteral("还没有任务记录（清空后重新开始记录）"));
        return;
    }
    // counts holds each outcome label's tally, and order keeps labels by first appearance, since
    // QMap would list them by key. Rows 完成, 无结果, 完成 give the text 共3个任务：完成 2，无结果 1.
    QMap<QString, int> counts;
    QStringList order;
    for (const DBconn::TaskRow& r : rows) {
        const QString label = outcomeLabelForName(r.outcome);
        if (!counts.contains(label))
            order << label;
        ++counts[label];
    }
    QStringList parts;
    for (const QString& label : order)
        parts << QStringLiteral("%1 %2").arg(label).arg(counts.value(label));
    summary_->setText(QStringLiteral("共%1个任务：").arg(rows.size()) + parts.join(QStringLiteral("，")));
}

QString RunReportDialog::summaryText() const {
    return summary_->text();
}

bool RunReportDialog::exportCsv(const QString& file, QString* error) const {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    // The UTF-8 byte-order mark goes before the header line.
    out.write("\xEF\xBB\xBF");
    out.write(CsvWriter::line(RunReportModel::headers()));
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        // Each proxy row is mapped back to its source row, so the export follows the sorting
        // shown.
        const QModelIndex source = proxy_->mapToSource(proxy_->index(row, 0));
        out.write(CsvWriter::line(RunReportModel::cells(model_->rows().at(source.row()))));
    }
    // QSaveFile writes to a temporary file until commit, so a failed commit leaves the target
    // untouched.
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

void RunReportDialog::exportClick() {
    // Reading again first makes the empty check and the exported rows match the store at the time
    // of the click.
    refresh();
    if (model_->rowCount() == 0) {
        showMessage(QStringLiteral("没有可导出的数据"));
        return;
    }
    const QString suggested = QStringLiteral("运行报告.csv");
    // The suffix is added before the question about replacing a file.
    const QString file = chooseExportFile(
        [&] {
            // A set asker is used instead of the program's dialog. Either way no overwrite
            // question is asked here, because chooseExportFile asks about the completed name.
            return askSaveFile_ ? askSaveFile_(suggested)
                                : askSaveFileName(this, QStringLiteral("reportExportDialog"),
                                                  QStringLiteral("导出运行报告"), QStringLiteral("CSV 文件 (*.csv)"),
                                                  &exportFolder_, suggested, /*confirmOverwrite=*/false);
        },
        QStringLiteral(".csv"));
    if (file.isEmpty())
        return;
    QString error;
    if (exportCsv(file, &error))
        showMessage(QStringLiteral("运行报告已导出，共%1个任务：%2")
                        .arg(model_->rowCount())
                        .arg(QDir::toNativeSeparators(file)));
    else
        showWarning(QStringLiteral("导出失败：%1（%2）").arg(QDir::toNativeSeparators(file), error));
}

} // namespace vantorel
