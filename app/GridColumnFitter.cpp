#include "app/GridColumnFitter.h"

#include <QEvent>
#include <QTableView>
#include <algorithm>

namespace vantorel {

GridColumnFitter::GridColumnFitter(QTableView* view, std::span<const int> designWidths, QList<int> favoured)
    : QObject(view), view_(view), designWidths_(designWidths.begin(), designWidths.end()),
      favoured_(std::move(favoured)) {
    view_->viewport()->installEventFilter(this);
}

QList<int> GridColumnFitter::fittedWidths(std::span<const int> designWidths, const QList<int>& favoured,
                                          int available) {
    QList<int> widths(designWidths.begin(), designWidths.end());
    qint64 design = 0;
    qint64 weights = 0;
    int last = -1;
    for (int c = 0; c < widths.size(); ++c) {
        if (widths[c] < 0)
            continue;
        design += widths[c];
        weights += qint64(widths[c]) * (favoured.contains(c) ? kFavouredWeight : 1);
        last = c;
    }
    if (last < 0 || available <= 0 || design == 0)
        return widths;
    if (available >= design) {
        const qint64 extra = available - design;
        int given = 0;
        for (int c = 0; c < widths.size(); ++c) {
            if (widths[c] < 0)
                continue;
            const qint64 weight = qint64(widths[c]) * (favoured.contains(c) ? kFavouredWeight : 1);
            const int share = int(extra * weight / weights);
            widths[c] += share;
            given += share;
        }
        // What integer division left over goes to the last column, so the
        // columns end exactly at the view's edge.
        widths[last] += int(extra - given);
        return widths;
    }
    int total = 0;
    for (int c = 0; c < widths.size(); ++c)
        if (widths[c] >= 0) {
            widths[c] = std::max(kMinimumColumnWidth, int(qint64(widths[c]) * available / design));
            total += widths[c];
        }
    if (total < available)
        widths[last] += available - total;
    return widths;
}

void GridColumnFitter::fit() {
    const QList<int> widths = fittedWidths(designWidths_, favoured_, view_->viewport()->width());
    for (int c = 0; c < widths.size(); ++c)
        if (widths[c] >= 0 && !view_->isColumnHidden(c))
            view_->setColumnWidth(c, widths[c]);
}

bool GridColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace vantorel
