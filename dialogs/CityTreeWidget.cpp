#include "dialogs/CityTreeWidget.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace vantorel {

namespace {

// The standard delegate, with its check-box hit rectangle made public so that
// the tree tests clicks against exactly the rectangle that toggles the box.
class CheckRectDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QRect checkRect(QStyleOptionViewItem option, const QModelIndex& index, const QWidget* widget) const {
        initStyleOption(&option, index);
        if (!(option.features & QStyleOptionViewItem::HasCheckIndicator))
            return {};
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style)
            return {};
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    }
};

} // namespace

CityTreeWidget::CityTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new CheckRectDelegate(this));
}

QRect CityTreeWidget::checkBoxRect(QTreeWidgetItem* item) const {
    const QModelIndex index = indexFromItem(item, 0);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (option.rect.isEmpty())
        return {};
    auto* delegate = static_cast<CheckRectDelegate*>(itemDelegate());
    return delegate->checkRect(option, index, this);
}

void CityTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(pos) : nullptr;
    const bool onBox = item && checkBoxRect(item).contains(pos);
    const Qt::CheckState before = item ? item->checkState(0) : Qt::Unchecked;
    QTreeWidget::mouseReleaseEvent(event);
    // Only a click that toggled the box counts (a press that began on another
    // node, for instance, toggles nothing).
    if (onBox && item->checkState(0) != before)
        emit checkBoxClicked(item);
}

} // namespace vantorel
