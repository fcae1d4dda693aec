// The run report as a table: one row per task stored in the report table of
// the store, eleven columns named in Column. Display texts are what the user
// reads (the outcome's Chinese label); kSortRole gives what a column sorts
// by: numbers as numbers, everything else as its text.
//
// The model owns its rows as values; setRows replaces them all. Main thread
// only.
#pragma once

#include "tasks/DBconn.h"

#include <QAbstractTableModel>
#include <QList>

namespace vantorel {

class RunReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Provider,
        City,
        District,
        Keyword,
        Started,
        Ended,
        Requests,
        Received,
        Accepted,
        Outcome,
        Detail,
        ColumnCount
    };
    static constexpr int kSortRole = Qt::UserRole;

    explicit RunReportModel(QObject* parent = nullptr);

    void setRows(QList<DBconn::TaskRow> rows);
    const QList<DBconn::TaskRow>& rows() const { return rows_; }

    // The header texts, in column order.
    static QStringList headers();
    // A row's cells as displayed (the outcome as its label).
    static QStringList cells(const DBconn::TaskRow& row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DBconn::TaskRow> rows_;
};

} // namespace vantorel
