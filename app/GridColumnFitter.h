// Keeps a table view's visible columns filling its width: whenever the view
// is resized, each column gets its design width scaled to the space there
// is. Extra space goes first to the favoured columns (the ones whose texts
// are long and get cut first: coordinates, addresses of web pages), each
// growing by up to kFavouredGrowth, then to every column in proportion to its
// design width; a view narrower than the design shrinks every column in
// proportion, never below kMinimumColumnWidth. The user may still
// drag a column; the next resize of the view fits them again.
//
// It lives as a child of the view. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <array>
#include <span>

class QTableView;

namespace vantorel {

class GridColumnFitter : public QObject {
public:
    static constexpr int kMinimumColumnWidth = 30;
    static constexpr int kFavouredGrowth = 60;

    // designWidths: one per column of the model, -1 for a hidden column.
    GridColumnFitter(QTableView* view, std::span<const int> designWidths, QList<int> favoured);

    // The widths that fill `available` pixels (hidden columns stay -1).
    static QList<int> fittedWidths(std::span<const int> designWidths, const QList<int>& favoured,
                                   int available);

    // Fits the columns to the view's current width.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* view_;
    QObject* viewport_; // the view's viewport, whose resizes are watched
    QList<int> designWidths_;
    QList<int> favoured_;
};

} // namespace vantorel
