// The result grid's model: initial layout, rows, resets as a view sees them.
#include "results/ResultModel.h"
#include "tests/common/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantorel;

// gridRowCount counts the header row and rowCount does not, so a new model reports 2 and 1. The
// first of the 11 columns has an empty header and width -1, and cells cannot be edited.
TEST(ResultModelTest, StartsAsHeaderAndOneEmptyRowWithTheTenVisibleHeaders) {
    ResultModel model;
    EXPECT_EQ(model.gridRowCount(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 11);
    const QStringList expected = {"",     "编号",   "标题名称", "手机", "座机",    "地址",
                                  "城市", "关键字", "数据源",   "坐标", "来源网址"};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), expected[c]);
        EXPECT_EQ(model.data(model.index(0, c)).toString(), "");
    }
    EXPECT_EQ(ResultModel::kColumnWidths,
              (std::array<int, 11>{-1, 50, 180, 150, 150, 150, 90, 90, 50, 70, 90}));
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
}

// setRow on an existing row emits only dataChanged, appendRow emits one rowsInserted, and clear
// emits modelReset and restores the header row with one empty row.
TEST(ResultModelTest, ChangesAreAnnouncedToViews) {
    ResultModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ResultRow row;
    row.title = "店";
    model.setRow(1, row);
    model.appendRow();
    model.setRow(2, row);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 2), "店");
    EXPECT_EQ(model.data(model.index(1, ResultModel::TitleColumn)).toString(), "店");
    model.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.gridRowCount(), 2);
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 1), "");
}
