// The city selection dialog: a two-level check-box tree of provinces and their
// prefecture-level cities, built from cityarea.txt the first time the dialog
// is shown. Run start asks it for the ticked cities (getSelectedCity) and
// queues them ahead of the typed ones. Modeless; closing or confirming only
// hides it, so the ticks live as long as the process. Main thread only.
#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidgetItem;

namespace vantorel {

class CityTreeWidget;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // appDataDir: the folder holding cityarea.txt (read on first showing).
    explicit TForm3(QString appDataDir, QWidget* parent = nullptr);

    // One entry per ticked city in tree order. With withSheng, a city outside
    // the municipality group is preceded by its province and one blank
    // ("河北省 石家庄市"); otherwise, and for the municipalities, the bare name.
    // Ticked roots give no entry. Empty before the first showing.
    QStringList getSelectedCity(bool withSheng) const;

    CityTreeWidget* treeView() const { return tree_; }

    static bool IsChecked(const QTreeWidgetItem* node);
    // Writes the state without signals and without propagation.
    void SetChecked(QTreeWidgetItem* node, bool checked);

    // Builds the tree unless it already has nodes. An unreadable table is
    // reported with showMessage; the tree then keeps the municipality group
    // only (and, being non-empty, is not built again).
    void initCityTreeview();
    // Propagates a node's state: a ticked node ticks its children and ticks
    // its parent when all the parent's children are ticked; an unticked node
    // unticks its parent and, when isclick, its children.
    void tvToggleCheckbox(QTreeWidgetItem* node, bool isclick);
    // A mouse click on the node's box has toggled it.
    void TreeView1Click(QTreeWidgetItem* node);
    // Unticks every node, without propagation.
    void ClearBtnClick();
    void ConfirmBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString appDataDir_;
    CityTreeWidget* tree_;
    QPushButton* confirmBtn_;
    QPushButton* clearBtn_;
};

} // namespace vantorel
