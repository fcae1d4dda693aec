/*
 * Presents stored task rows to views. cells builds each row's display texts, and data answers
 * display, sort, alignment, colour and tooltip queries from the same rows. outcomeText turns a
 * network failure's technical detail into a readable Chinese reason.
 */
#include "dialogs/RunReportModel.h"

#include "support/NetworkErrorText.h"
#include "tasks/TaskOutcome.h"

#include <QBrush>
#include <QColor>

namespace vantorel {

namespace {

// Outcomes that mean the task's places were not searched as asked.
bool failed(const QString& outcomeName) {
    // An unknown outcome name gives no value and counts as not failed.
    const std::optional<TaskOutcome> o = outcomeFromName(outcomeName);
    return o && (*o == TaskOutcome::Refused || *o == TaskOutcome::NetworkFailure ||
                 *o == TaskOutcome::Watchdog || *o == TaskOutcome::BrowserGone || *o == TaskOutcome::PageChanged);
}

// The outcome as the user reads it: a network failure says what failed in
// plain Chinese ("网络失败：证书无效"); the technical text is the detail.
QString outcomeText(const DBconn::TaskRow& r) {
    const QString label = outcomeLabelForName(r.outcome);
    // Only a network failure with a detail gets the reason appended; other outcomes, and one
    // without detail, show the bare label.
    if (outcomeFromName(r.outcome) == TaskOutcome::NetworkFailure && !r.detail.isEmpty())
        return label + QStringLiteral("：") + networkErrorText(r.detail);
    return label;
}

} // namespace

RunReportModel::RunReportModel(QObject* parent) : QAbstractTableModel(parent) {}

void RunReportModel::setRows(QList<DBconn::TaskRow> rows) {
    // The whole model is reset, so attached views and the proxy drop every row and read them all
    // again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QStringList RunReportModel::headers() {
    return {QStringLiteral("服务"),   QStringLiteral("城市"), QStringLiteral("区县"),
            QStringLiteral("关键词"), QStringLiteral("开始"), QStringLiteral("结束"),
            QStringLiteral("请求数"), QStringLiteral("收到"), QStringLiteral("采用"),
            QStringLiteral("结果"),   QStringLiteral("说明")};
}

QStringList RunReportModel::cells(const DBconn::TaskRow& r) {
    return {r.provider,
            r.city,
            r.district,
            r.keyword,
            r.started,
            r.ended,
            QString::number(r.requests),
            QString::number(r.received),
            QString::number(r.accepted),
            outcomeText(r),
            r.detail};
}

int RunReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int RunReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RunReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const DBconn::TaskRow& r = rows_[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // cells builds every cell of the row and value(column) picks one, giving an empty string
        // for a column past the list.
        return cells(r).value(column);
    case kSortRole:
        switch (column) {
        // The three counts return ints so the proxy compares 9 below 10; every other column sorts
        // by its display text.
        case Requests:
            return r.requests;
        case Received:
            return r.received;
        case Accepted:
            return r.accepted;
        default:
            return cells(r).value(column);
        }
    case Qt::TextAlignmentRole:
        if (column == Requests || column == Received || column == Accepted)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        // Only the outcome cell is coloured, and only for the outcomes failed() lists.
        if (column == Outcome && failed(r.outcome))
            return QBrush(QColor(0xb0, 0x20, 0x20));
        return {};
    case Qt::ToolTipRole:
        if (column == Detail && !r.detail.isEmpty())
            return r.detail;
        // The outcome tooltip repeats the full text, which helps when the column cuts it off.
        if (column == Outcome)
            return outcomeText(r);
        return {};
    default:
        return {};
    }
}

QVariant RunReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers().value(section);
    return {};
}

} // namespace vantorel
