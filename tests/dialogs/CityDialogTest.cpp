// The city dialog on the offscreen platform: the tree built from the shipped
// table, real mouse clicks on the check boxes with their propagation, the
// space bar without it, and what getSelectedCity gives.
#include "dialogs/CityTreeWidget.h"
#include "dialogs/TForm3.h"
#include "tasks/CityTable.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// A scratch application data folder holding the shipped cityarea.txt.
class CityDialogTest : public ::testing::Test {
protected:
    // The dialog member is built before SetUp runs, so the table it reads is in place only because
    // the tree is built at the first showing and not in the constructor, as the first test checks.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("cityarea.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(embeddedCityTable());
    }

    // Shows the dialog and waits until it is exposed, so clicks land.
    void showDialog() {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // findItems without Qt::MatchRecursive looks at top-level items only, so this finds a province
    // or the municipality group, never a city.
    QTreeWidgetItem* root(const QString& text) const {
        const auto found = tree()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Searches the direct children only, by exact text in column 0.
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text) const {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    CityTreeWidget* tree() const { return dialog.treeView(); }

    // The check indicator's rectangle as the view's style lays it out for
    // the node, worked out here independently of the widget's own hit test.
    QRect styleCheckRect(QTreeWidgetItem* item) const {
        // Scrolling first keeps the item's rectangle inside the viewport; a row scrolled out of
        // view would give a rectangle the click could not reach.
        tree()->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(tree());
        option.rect = tree()->visualItemRect(item);
        // The options copy what the view would give its delegate, including the check state and
        // text, because the style can lay the indicator out from them.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.checkState = item->checkState(0);
        option.text = item->text(0);
        option.font = tree()->font();
        option.fontMetrics = tree()->fontMetrics();
        option.widget = tree();
        return tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree());
    }

    // A real left click in the middle of the node's check box.
    void clickBox(QTreeWidgetItem* item) {
        const QRect box = styleCheckRect(item);
        ASSERT_FALSE(box.isEmpty());
        // Checking that this equals the widget's own checkBoxRect makes a hit-test mismatch fail
        // here with both rectangles shown, rather than as a missed click later.
        ASSERT_EQ(box, tree()->checkBoxRect(item));
        // visualItemRect is in viewport coordinates, so the click is sent to the viewport and not
        // to the tree widget.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Counts direct children only, and uses TForm3::IsChecked so it agrees with what the dialog
    // itself counts as ticked.
    static QStringList checkedChildren(QTreeWidgetItem* parent) {
        QStringList names;
        for (int i = 0; i < parent->childCount(); ++i)
            if (TForm3::IsChecked(parent->child(i)))
                names << parent->child(i)->text(0);
        return names;
    }
    // Counts two levels, which covers the whole tree because the table-order test shows that
    // cities have no children.
    static int nodeCount(QTreeWidget* tree) {
        int n = tree->topLevelItemCount();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            n += tree->topLevelItem(i)->childCount();
        return n;
    }

    // dir is declared before dialog so its path exists when dialog is constructed; in reverse
    // order at the end, the dialog is destroyed before the folder.
    QTemporaryDir dir;
    TForm3 dialog{dir.path()};
};

} // namespace

TEST_F(CityDialogTest, EmptyBeforeTheFirstShowingAndBuiltOnce) {
    EXPECT_EQ(dialog.windowTitle(), "请选择采集的城市");
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.getSelectedCity(true).isEmpty());
    EXPECT_TRUE(dialog.getSelectedCity(false).isEmpty());

    // A second showing after the confirm button hides the dialog must give the same node count, so
    // the tree is neither rebuilt nor doubled.
    showDialog();
    const int nodes = nodeCount(tree());
    // 28 top-level groups plus their cities come to well over 300 nodes.
    EXPECT_GT(nodes, 300);
    dialog.findChild<QPushButton*>("ConfirmBtn")->click();
    EXPECT_FALSE(dialog.isVisible());
    showDialog();
    EXPECT_EQ(nodeCount(tree()), nodes);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CityDialogTest, TreeHoldsTheMunicipalitiesAndProvincesInTableOrder) {
    showDialog();
    QStringList roots;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        roots << tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(roots, (QStringList{"直辖市", "河北省", "山西省", "内蒙古", "辽宁省", "吉林省", "黑龙江省",
                                  "江苏省", "浙江省", "安徽省", "福建省", "江西省", "山东省", "河南省",
                                  "湖北省", "湖南省", "广东省", "广西",   "海南省", "四川省", "贵州省",
                                  "云南省", "西藏",   "陕西省", "甘肃省", "青海省", "宁夏",   "新疆"}));
    QTreeWidgetItem* group = root("直辖市");
    ASSERT_EQ(group->childCount(), 4);
    EXPECT_EQ(group->child(0)->text(0), "北京市");
    EXPECT_EQ(group->child(3)->text(0), "重庆市");
    EXPECT_EQ(root("河北省")->childCount(), 11);
    EXPECT_EQ(root("广东省")->childCount(), 21);
    EXPECT_NE(child(root("新疆"), "自治区直辖县级行政区划"), nullptr);
    EXPECT_NE(child(root("内蒙古"), "呼和浩特市"), nullptr);
    // 469000-style codes are kept, the placeholder names are not.
    EXPECT_EQ(child(root("海南省"), "省直辖县级行政区划"), nullptr);
    // The "市辖区" placeholder is left out for a province as well.
    EXPECT_EQ(child(root("河北省"), "市辖区"), nullptr);
    // No city has children of its own.
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        for (int j = 0; j < tree()->topLevelItem(i)->childCount(); ++j)
            EXPECT_EQ(tree()->topLevelItem(i)->child(j)->childCount(), 0);
}

TEST_F(CityDialogTest, ClickingAProvinceBoxTicksItsCities) {
    showDialog();
    QTreeWidgetItem* hebei = root("河北省");
    clickBox(hebei);
    EXPECT_TRUE(TForm3::IsChecked(hebei));
    EXPECT_EQ(checkedChildren(hebei).size(), 11);

    // With true, each city is prefixed by its province and a space; with false, the bare name is
    // given. Both follow tree order, so 石家庄市 comes before 唐山市.
    const QStringList withSheng = dialog.getSelectedCity(true);
    ASSERT_EQ(withSheng.size(), 11);
    EXPECT_EQ(withSheng[0], "河北省 石家庄市");
    EXPECT_EQ(withSheng[1], "河北省 唐山市");
    const QStringList bare = dialog.getSelectedCity(false);
    ASSERT_EQ(bare.size(), 11);
    EXPECT_EQ(bare[0], "石家庄市");
    EXPECT_EQ(bare[1], "唐山市");

    // Clicking it again unticks everything under it.
    clickBox(hebei);
    EXPECT_FALSE(TForm3::IsChecked(hebei));
    EXPECT_TRUE(checkedChildren(hebei).isEmpty());
    EXPECT_TRUE(dialog.getSelectedCity(true).isEmpty());
}

TEST_F(CityDialogTest, MunicipalitiesComeWithoutPrefixAndBeforeProvinces) {
    showDialog();
    // 内蒙古 is ticked before 直辖市, yet the municipalities come first, so the order follows the tree
    // and not the order of the clicks.
    clickBox(root("内蒙古"));
    clickBox(root("直辖市"));
    const QStringList cities = dialog.getSelectedCity(true);
    ASSERT_GE(cities.size(), 5);
    EXPECT_EQ(cities.mid(0, 4), (QStringList{"北京市", "天津市", "上海市", "重庆市"}));
    EXPECT_EQ(cities[4], "内蒙古 呼和浩特市");
}

TEST_F(CityDialogTest, UntickingOneCityUnticksTheProvinceOnly) {
    showDialog();
    QTreeWidgetItem* hebei = root("河北省");
    clickBox(hebei);
    // Expanding gives the child rows visible rectangles, so their boxes can be clicked.
    hebei->setExpanded(true);
    QTreeWidgetItem* tangshan = child(hebei, "唐山市");
    clickBox(tangshan);
    EXPECT_FALSE(TForm3::IsChecked(tangshan));
    // Unticking one city unticks the province, while the other ten cities stay ticked.
    EXPECT_FALSE(TForm3::IsChecked(hebei));
    EXPECT_EQ(checkedChildren(hebei).size(), 10);
    EXPECT_FALSE(dialog.getSelectedCity(false).contains("唐山市"));

    clickBox(tangshan);
    // Ticking the city again makes the set complete, so the province is ticked again.
    EXPECT_TRUE(TForm3::IsChecked(hebei));
    EXPECT_EQ(checkedChildren(hebei).size(), 11);
}

TEST_F(CityDialogTest, TickingTheLastCityByClickTicksTheProvince) {
    showDialog();
    QTreeWidgetItem* group = root("直辖市");
    group->setExpanded(true);
    // The group stays unticked after each of the first three municipalities, and it is ticked only
    // once all four are.
    for (int i = 0; i < 3; ++i) {
        clickBox(group->child(i));
        EXPECT_FALSE(TForm3::IsChecked(group));
    }
    clickBox(group->child(3));
    EXPECT_TRUE(TForm3::IsChecked(group));
}

TEST_F(CityDialogTest, SpaceBarAndClicksBesideTheBoxDoNotPropagate) {
    showDialog();
    QTreeWidgetItem* hebei = root("河北省");
    tree()->setFocus();
    tree()->setCurrentItem(hebei);
    // The space bar ticks the province by itself, and none of its cities.
    QTest::keyClick(tree(), Qt::Key_Space);
    EXPECT_TRUE(TForm3::IsChecked(hebei));
    EXPECT_TRUE(checkedChildren(hebei).isEmpty());

    // With a full province, the space bar on one city unticks that city only.
    clickBox(hebei);
    clickBox(hebei);
    ASSERT_EQ(checkedChildren(hebei).size(), 11);
    hebei->setExpanded(true);
    QTreeWidgetItem* shijiazhuang = child(hebei, "石家庄市");
    tree()->setCurrentItem(shijiazhuang);
    QTest::keyClick(tree(), Qt::Key_Space);
    EXPECT_FALSE(TForm3::IsChecked(shijiazhuang));
    // The space bar does not propagate upward either: the province stays ticked although a city is
    // now unticked.
    EXPECT_TRUE(TForm3::IsChecked(hebei));
    EXPECT_EQ(checkedChildren(hebei).size(), 10);

    // A click on the node's text changes no box.
    QTreeWidgetItem* shanxi = root("山西省");
    tree()->scrollToItem(shanxi);
    const QRect row = tree()->visualItemRect(shanxi);
    // The point is 10 px inside the row's right edge, on the text and away from the indicator.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 10, row.center().y()));
    EXPECT_FALSE(TForm3::IsChecked(shanxi));
}

TEST_F(CityDialogTest, ClearUnticksEveryNode) {
    showDialog();
    clickBox(root("河北省"));
    clickBox(root("直辖市"));
    dialog.findChild<QPushButton*>("ClearBtn")->click();
    EXPECT_TRUE(dialog.getSelectedCity(true).isEmpty());
    EXPECT_FALSE(TForm3::IsChecked(root("河北省")));
    EXPECT_FALSE(TForm3::IsChecked(root("直辖市")));
}

// The folder path given does not exist, so the table cannot be read. MessageCapture is created
// after the dialog but before the show, which is when the single message naming cityarea.txt is
// shown.
TEST(CityDialog, UnreadableTableKeepsOnlyTheMunicipalityGroup) {
    QTemporaryDir dir;
    TForm3 dialog(dir.filePath("missing"));
    test::MessageCapture messages;
    dialog.show();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains("cityarea.txt")) << messages.messages[0].toStdString();
    ASSERT_EQ(dialog.treeView()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.treeView()->topLevelItem(0)->text(0), "直辖市");
    EXPECT_EQ(dialog.treeView()->topLevelItem(0)->childCount(), 4);
    // Not built again on the next showing, and no second message.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.treeView()->topLevelItemCount(), 1);
    EXPECT_EQ(messages.messages.size(), 1);
}
