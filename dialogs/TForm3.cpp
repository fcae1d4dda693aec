/*
 * Hosts a modeless two-level check-box tree of groups and their cities. The tree is filled from
 * the city table on the first showing, and on later showings it is left as it is. A click on a box
 * reaches TreeView1Click. That call runs tvToggleCheckbox, which spreads the new state to the
 * node's children and ancestors. Every write along the way goes through SetChecked, which blocks
 * the tree's signals, so propagation never sets off another click. getSelectedCity reads only the
 * second level, so a ticked group counts only through its ticked cities.
 */
#include "dialogs/TForm3.h"

#include "dialogs/CityTreeContent.h"
#include "dialogs/CityTreeWidget.h"
#include "support/Messages.h"
#include "tasks/CityTable.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace vantorel {

namespace {

// Each node is user-checkable and starts unticked. Without the check state set here, checkState(0)
// would have no box to report.
QTreeWidgetItem* newNode(const QString& text) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

// The colour is set through the label's palette. Only its WindowText role changes, so the label
// keeps the rest of the style.
QLabel* blueLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(p);
    return label;
}

} // namespace

// The window hints keep minimise and close but leave out maximise. Together with the fixed size,
// this keeps the absolute geometry below valid.
TForm3::TForm3(QString appDataDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      appDataDir_(std::move(appDataDir)) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("请选择采集的城市"));
    setFixedSize(328, 530);
    setModal(false);

    auto* note1 = blueLabel(QStringLiteral("注意：选中的城市无需添加到城市输入框，"), this);
    note1->setGeometry(8, 4, 316, 16);
    auto* note2 = blueLabel(QStringLiteral("软件会自动从这里拿你选中的城市进行采集"), this);
    note2->setGeometry(8, 20, 316, 16);

    tree_ = new CityTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setGeometry(8, 38, 199, 490);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    confirmBtn_ = new QPushButton(QStringLiteral("确定"), this);
    confirmBtn_->setObjectName(QStringLiteral("ConfirmBtn"));
    confirmBtn_->setGeometry(216, 340, 50, 28);
    clearBtn_ = new QPushButton(QStringLiteral("清空"), this);
    clearBtn_->setObjectName(QStringLiteral("ClearBtn"));
    clearBtn_->setGeometry(272, 340, 50, 28);
    // With auto-default off, neither button becomes the dialog's default. Pressing Enter in the
    // tree therefore does not confirm or clear.
    confirmBtn_->setAutoDefault(false);
    clearBtn_->setAutoDefault(false);

    // Only the tree's own check-box signal drives propagation. Ticks written by SetChecked are
    // made under a signal blocker and never arrive here.
    connect(tree_, &CityTreeWidget::checkBoxClicked, this, &TForm3::TreeView1Click);
    connect(confirmBtn_, &QPushButton::clicked, this, &TForm3::ConfirmBtnClick);
    connect(clearBtn_, &QPushButton::clicked, this, &TForm3::ClearBtnClick);
}

bool TForm3::IsChecked(const QTreeWidgetItem* node) {
    return node->checkState(0) == Qt::Checked;
}

void TForm3::SetChecked(QTreeWidgetItem* node, bool checked) {
    // The blocker lives until the function returns. Signals from tree_ are therefore suppressed
    // only for this single write.
    const QSignalBlocker block(tree_);
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TForm3::showEvent(QShowEvent* event) {
    // This runs before the base handler, so the tree is filled before the dialog appears. Repeat
    // showings cost only the count check.
    initCityTreeview();
    QDialog::showEvent(event);
}

void TForm3::initCityTreeview() {
    // A non-empty tree means it was already built. This also covers the fallback tree, so a failed
    // read is not retried.
    if (tree_->topLevelItemCount() > 0)
        return;
    QStringList lines;
    QString error;
    QList<CityTreeNode> content;
    const QString path = QDir(appDataDir_).filePath(QStringLiteral("cityarea.txt"));
    if (readCityTable(path, lines, &error)) {
        content = cityTreeContent(lines);
    } else {
        // When the table cannot be read, the tree gets only the municipality group, and the error
        // is reported with the file's native path.
        content = {municipalityGroup()};
        showMessage(QStringLiteral("无法读取城市文件 %1：%2").arg(QDir::toNativeSeparators(path), error));
    }
    // Blocking signals while adding the nodes keeps the initial unticked states from reaching any
    // connected slot.
    const QSignalBlocker block(tree_);
    for (const CityTreeNode& node : content) {
        QTreeWidgetItem* root = newNode(node.name);
        for (const QString& city : node.cities)
            root->addChild(newNode(city));
        tree_->addTopLevelItem(root);
    }
}

// The recursion changes a node only when its state actually needs to change. Each ancestor step
// passes isclick false, so a parent's move never sweeps its other children.
void TForm3::tvToggleCheckbox(QTreeWidgetItem* node, bool isclick) {
    QTreeWidgetItem* parent = node->parent();
    if (IsChecked(node)) {
        for (int i = 0; i < node->childCount(); ++i) {
            SetChecked(node->child(i), true);
            // Each child is ticked and then recursed into, so deeper levels follow. A child's own
            // parent check is skipped because this node is already ticked.
            tvToggleCheckbox(node->child(i), true);
        }
        // The parent is ticked only when its last unticked child becomes ticked. For example, with
        // three cities where two are ticked, ticking the third ticks the group. Recursing on the
        // parent lets the same rule climb further up.
        if (parent && !IsChecked(parent)) {
            bool all = true;
            for (int i = 0; i < parent->childCount() && all; ++i)
                all = IsChecked(parent->child(i));
            SetChecked(parent, all);
            tvToggleCheckbox(parent, false);
        }
    } else {
        // For example, unticking one city of a fully ticked group unticks the group. The recursion
        // runs with isclick false, so the other two cities stay ticked.
        if (parent && IsChecked(parent)) {
            SetChecked(parent, false);
            tvToggleCheckbox(parent, false);
        }
        // Only a direct click, or a descent from one, clears the children. An unticking that comes
        // up from a child leaves them alone.
        if (isclick) {
            for (int i = 0; i < node->childCount(); ++i) {
                SetChecked(node->child(i), false);
                tvToggleCheckbox(node->child(i), true);
            }
        }
    }
}

void TForm3::TreeView1Click(QTreeWidgetItem* node) {
    tvToggleCheckbox(node, true);
}

void TForm3::ClearBtnClick() {
    // This walks just the two levels the tree is built with. The nodes are written directly, with
    // no propagation.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree_->topLevelItem(i);
        SetChecked(root, false);
        for (int j = 0; j < root->childCount(); ++j)
            SetChecked(root->child(j), false);
    }
}

void TForm3::ConfirmBtnClick() {
    // Hiding keeps every tick for later calls to getSelectedCity.
    hide();
}

QStringList TForm3::getSelectedCity(bool withSheng) const {
    QStringList cities;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree_->topLevelItem(i);
        // A group's name is never prefixed when it contains kMunicipalityGroup. Without withSheng,
        // every city comes out bare.
        const bool prefix = withSheng && !root->text(0).contains(kMunicipalityGroup);
        for (int j = 0; j < root->childCount(); ++j) {
            const QTreeWidgetItem* city = root->child(j);
            // Only ticked second-level nodes give entries. A ticked group whose children are all
            // unticked gives none.
            if (IsChecked(city))
                cities << (prefix ? root->text(0) + QLatin1Char(' ') + city->text(0) : city->text(0));
        }
    }
    return cities;
}

} // namespace vantorel
