#include "app/GridColumnFitter.h"

#include <QEvent>
#include <QTableView>
#include <algorithm>

namespace vantorel {

GridColumnFitter::GridColumnFitter(QTableView* view, std::span<const int> designWidths, QList<int> favoured)
    : QObject(view), view_(view), viewport_(view->viewport()),
      designWidths_(designWidths.begin(), designWidths.end()), favoured_(std::move(favoured)) {
    viewport_->installEventFilter(this);
}

QList<int> GridColumnFitter::fittedWidths(std::span<const int> designWidths, const QList<int>& favoured,
                                          int available) {
    QList<int> widths(designWidths.begin(), designWidths.end());
    qint64 design = 0;
    int last = -1;
    for (int c = 0; c < widths.size(); ++c) {
        if (widths[c] < 0)
            continue;
        design += widths[c];
        last = c;
    }
    if (last < 0 || available <= 0 || design == 0)
        return widths;
    if (available >= design) {
        qint64 extra = available - design;
        // The favoured columns grow first, evenly, each by up to
        // kFavouredGrowth; what is left goes to every column in proportion.
        const int favouredShown = int(std::count_if(favoured.begin(), favoured.end(), [&](int c) {
            return c >= 0 && c < widths.size() && widths[c] >= 0;
        }));
        if (favouredShown > 0) {
            const int each = int(std::min<qint64>(kFavouredGrowth, extra / favouredShown));
            for (int c : favoured)
                if (c >= 0 && c < widths.size() && widths[c] >= 0) {
                    widths[c] += each;
                    extra -= each;
                }
        }
        const qint64 rest = extra;
        for (int c = 0; c < widths.size(); ++c) {
            if (widths[c] < 0)
                continue;
            const int share = int(rest * designWidths[c] / design);
            widths[c] += share;
            extra -= share;
        }
        // What integer division left over goes to the last column, so the
        // columns end exactly at the view's edge.
        widths[last] += int(extra);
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
    // The view is never asked anything here but on a resize: while it is
    // being destroyed its viewport still sends events, and the view is no
    // longer a table view then.
    if (event->type() == QEvent::Resize && watched == viewport_)
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace vantorel
