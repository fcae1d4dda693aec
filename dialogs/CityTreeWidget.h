// The check-box tree of the city dialog. Qt toggles a node's box on a mouse
// click on the box and on the space bar; this tree additionally reports the
// mouse case, so that the dialog can propagate the new state to children and
// parent for clicks only (the space bar changes one node).
#pragma once

#include <QTreeWidget>

namespace vantorel {

class CityTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CityTreeWidget(QWidget* parent = nullptr);

    // The node's check-box rectangle in viewport coordinates, as the item
    // delegate uses it to decide whether a click toggles the box. Empty for a
    // node that is not shown.
    QRect checkBoxRect(QTreeWidgetItem* item) const;

signals:
    // A left mouse click on the node's check box has just toggled it; the
    // node already shows its new state.
    void checkBoxClicked(QTreeWidgetItem* item);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace vantorel
