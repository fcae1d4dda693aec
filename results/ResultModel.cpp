// The result grid's model: rows as values, column texts, the empty state.
#include "results/ResultModel.h"

#include <QSize>
#include <algorithm>

namespace vantorel {

namespace {
// Indexed by Column. Entry 0 is empty for the hidden column, and headerText() decodes the entries
// as UTF-8.
const char* const kHeaders[ResultModel::ColumnCount] = {
    "", "编号", "标题名称", "手机", "座机", "地址", "城市", "关键字", "数据源", "坐标", "来源网址",
};

// Returns a reference into the row. The hidden column and any column outside the enum get a static
// empty string, so the reference stays valid after the call.
const QString& cellOf(const ResultRow& row, int column) {
    static const QString empty;
    switch (column) {
    case ResultModel::NumberColumn:
        return row.number;
    case ResultModel::TitleColumn:
        return row.title;
    case ResultModel::MobileColumn:
        return row.mobiles;
    case ResultModel::LandlineColumn:
        return row.landline;
    case ResultModel::AddressColumn:
        return row.address;
    case ResultModel::CityColumn:
        return row.city;
    case ResultModel::KeywordColumn:
        return row.keyword;
    case ResultModel::DataSourceColumn:
        return row.dataSource;
    case ResultModel::CoordinatesColumn:
        return row.coordinates;
    case ResultModel::UrlColumn:
        return row.url;
    default:
        return empty;
    }
}
} // namespace

// rows_(1) starts with one empty row, so the never-empty invariant holds from construction and
// gridRowCount() is 2.
ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

QString ResultModel::headerText(int column) {
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromUtf8(kHeaders[column]);
}

const ResultRow& ResultModel::rowAt(int gridRow) const {
    Q_ASSERT(gridRow >= 1 && gridRow < gridRowCount());
    return rows_.at(gridRow - 1);
}

QString ResultModel::cell(int column, int gridRow) const {
    // Grid row 0 is the header and holds no data. With one data row only gridRow 1 (rows_[0])
    // gives text.
    if (gridRow < 1 || gridRow >= gridRowCount())
        return QString();
    return cellOf(rows_.at(gridRow - 1), column);
}

void ResultModel::appendRow() {
    const int at = int(rows_.size());
    beginInsertRows(QModelIndex(), at, at);
    rows_.append(ResultRow());
    endInsertRows();
}

void ResultModel::setRow(int gridRow, const ResultRow& row) {
    Q_ASSERT(gridRow >= 1 && gridRow < gridRowCount());
    rows_[gridRow - 1] = row;
    // One notification covers columns 0 to 10 of the replaced model row, which is gridRow - 1.
    emit dataChanged(index(gridRow - 1, 0), index(gridRow - 1, ColumnCount - 1));
}

void ResultModel::removeOldestRows(int count) {
    // The clamp to size - 1 keeps the newest row: with 3 rows and count 5, 2 are removed. A zero
    // or negative count changes nothing and sends no signals.
    count = std::min(count, int(rows_.size()) - 1);
    if (count <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, count - 1);
    rows_.remove(0, count);
    endRemoveRows();
}

void ResultModel::setRows(QVector<ResultRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // Restores the one-row empty state before endResetModel(), so views never see an empty model.
    if (rows_.isEmpty())
        rows_.append(ResultRow());
    endResetModel();
}

void ResultModel::clear() {
    beginResetModel();
    rows_.clear();
    // Frees the storage a grid of up to kMaxGridRows rows leaves behind before the empty row is
    // re-added.
    rows_.squeeze();
    rows_.append(ResultRow());
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    // The tooltip shows the same text as the cell, which lets long titles and addresses be read in
    // narrow columns.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellOf(rows_.at(index.row()), index.column());
    return QVariant();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return headerText(section);
        // Widths come from kColumnWidths. The hidden column's -1 gives no size hint, and vertical
        // headers only fix the row height.
        if (role == Qt::SizeHintRole && section >= 0 && section < ColumnCount && kColumnWidths[section] >= 0)
            return QSize(kColumnWidths[section], kRowHeight);
        return QVariant();
    }
    if (role == Qt::SizeHintRole)
        return QSize(0, kRowHeight);
    return QVariant();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected and copied but not edited, since no ItemIsEditable flag is set.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace vantorel
