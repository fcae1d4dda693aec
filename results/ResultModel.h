// The result grid as a table model: a header row (the view's header) and the
// data rows, 11 columns of which column 0 is hidden. The model owns its rows
// as values. Like the grid it stands for, it is never without a data row: the
// empty state is one empty row, and intake fills row 1 before adding rows.
//
// Rows are addressed by grid row number: row 1 is the first data row, which is
// model row 0. gridRowCount() counts the header, as the grid did.
//
// Main thread only. Every change is wrapped in begin/end insert or reset.
#pragma once

#include "results/ResultRow.h"

#include <QAbstractTableModel>
#include <QVector>
#include <array>

namespace vantorel {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        HiddenColumn = 0,
        NumberColumn,
        TitleColumn,
        MobileColumn,
        LandlineColumn,
        AddressColumn,
        CityColumn,
        KeywordColumn,
        DataSourceColumn,
        CoordinatesColumn,
        UrlColumn,
        ColumnCount
    };
    // Pixel widths of the columns; -1 means hidden.
    static constexpr std::array<int, ColumnCount> kColumnWidths{-1, 50, 180, 150, 150, 150,
                                                                90, 90, 50,  70,  90};
    // Fixed height of every row in pixels.
    static constexpr int kRowHeight = 22;
    // The grid shows at most this many data rows: intake drops the oldest
    // to make room, so it shows the most recent records.
    static constexpr int kMaxGridRows = 5000;

    explicit ResultModel(QObject* parent = nullptr);

    // Header text of a column ("" for the hidden column 0).
    static QString headerText(int column);

    // Rows of the grid including the header: 2 when empty.
    int gridRowCount() const { return int(rows_.size()) + 1; }
    // The data row at a grid row number (1 .. gridRowCount()-1).
    const ResultRow& rowAt(int gridRow) const;
    // A cell by grid column and grid row; empty for column 0 and the header.
    QString cell(int column, int gridRow) const;

    // Appends one empty data row at the end.
    void appendRow();
    // Replaces the cells of an existing data row.
    void setRow(int gridRow, const ResultRow& row);
    // Removes the oldest data rows, as many as count (at least one row, the
    // last, is always kept).
    void removeOldestRows(int count);
    // Replaces every data row at once (an empty list gives the empty state).
    void setRows(QVector<ResultRow> rows);
    // Back to the initial state: header and one empty data row.
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Invariant: never empty (the grid always shows at least one data row).
    QVector<ResultRow> rows_;
};

} // namespace vantorel
