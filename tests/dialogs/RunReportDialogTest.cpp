// The run report window over a real store: rows as stored with the outcome's
// Chinese label, sorting by a header click (numbers as numbers), the CSV
// export read back, and reading the store again when shown.
#include "dialogs/RunReportDialog.h"
#include "dialogs/RunReportModel.h"
#include "support/Questions.h"
#include "tasks/DBconn.h"
#include "tests/app/CsvReader.h"
#include "tests/common/TestSupport.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Provider, district and keyword are fixed. The seconds of the start time are the serial padded to
// two digits, so serial 2 ends in ":02". received is ten times requests and accepted is nine
// times, so 100 requests give 1000 and 900, as in the exported row.
DBconn::TaskRow task(qint64 serial, const QString& city, int requests, const QString& outcome,
                     const QString& detail = {}) {
    DBconn::TaskRow r;
    r.run = "2026-12-12 10:00:00";
    r.serial = serial;
    r.provider = "腾讯";
    r.city = city;
    r.district = "西湖区";
    r.keyword = "餐饮";
    r.started = QStringLiteral("2026-12-12 10:00:%1").arg(serial, 2, 10, QLatin1Char('0'));
    r.ended = r.started;
    r.requests = requests;
    r.received = requests * 10;
    r.accepted = requests * 9;
    r.outcome = outcome;
    r.detail = detail;
    return r;
}

class RunReportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store is set up before any rows are saved.
        store.initDB();
        // Request counts whose text order (10, 100, 9) differs from their
        // numeric order; a detail that needs quoting; a city that a
        // spreadsheet would take for a formula.
        store.saveTaskRow(task(1, "杭州市", 10, "finished"));
        // The outcome "network failure" with an HTTP 500 detail is shown as a plain label naming
        // the server error, while the raw text stays in the detail.
        store.saveTaskRow(task(2, "=宁波市", 100, "network failure", "HTTP 500, \"retried\""));
        store.saveTaskRow(task(3, "温州市", 9, "refused", "311 key格式错误"));
        store.saveTaskRow(task(4, "湖州市", 0, "not started"));
    }
    QStringList column(int c) const {
        QStringList out;
        // Reads through the view's model, so the rows come in the order the table shows after
        // sorting.
        const QAbstractItemModel* m = dialog.table()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            out << m->index(row, c).data().toString();
        return out;
    }

    QTemporaryDir dir;
    // The store file lives inside dir, and the dialog opens the same path, so the declaration
    // order dir, store, dialog is required.
    DBconn store{dir.filePath("qmr.db")};
    RunReportDialog dialog{store.path()};
};

} // namespace

TEST_F(RunReportDialogTest, ShowsStoredTasksWithChineseOutcomesAndSortsNumbersAsNumbers) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "运行报告");
    QStringList headers;
    for (int c = 0; c < RunReportModel::ColumnCount; ++c)
        headers << dialog.table()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"服务", "城市", "区县", "关键词", "开始", "结束", "请求数", "收到",
                                    "采用", "结果", "说明"}));
    // Unsorted at first: the order the tasks ran in.
    EXPECT_EQ(column(RunReportModel::City), (QStringList{"杭州市", "=宁波市", "温州市", "湖州市"}));
    // A network failure says in plain words what failed; the technical
    // text stays in the detail.
    EXPECT_EQ(column(RunReportModel::Outcome),
              (QStringList{"完成", "网络失败：服务器出错（HTTP 500）", "服务拒绝", "未开始"}));
    EXPECT_EQ(column(RunReportModel::Detail).at(2), "311 key格式错误");
    EXPECT_EQ(dialog.summaryText(), "共4个任务：完成 1，网络失败 1，服务拒绝 1，未开始 1");

    // A click on 请求数 sorts ascending, a second click descending.
    QHeaderView* header = dialog.table()->horizontalHeader();
    // The point is 10 px into the 请求数 section, halfway down the header.
    const QPoint at(header->sectionViewportPosition(RunReportModel::Requests) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // Sorted as text, the values would come out as 0, 10, 100, 9; this order shows they are
    // compared as numbers.
    EXPECT_EQ(column(RunReportModel::Requests), (QStringList{"0", "9", "10", "100"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(column(RunReportModel::Requests), (QStringList{"100", "10", "9", "0"}));
    // The Received column moves with the sort, so whole rows are reordered, not a single column.
    EXPECT_EQ(column(RunReportModel::Received), (QStringList{"1000", "100", "90", "0"}));
}

TEST_F(RunReportDialogTest, ExportWritesTheTableAsShownAndReadsBack) {
    dialog.show();
    // Sorted by accepted, highest first (900, 90, 81, 0), so the export order is 宁波, 杭州, 温州, 湖州.
    dialog.table()->sortByColumn(RunReportModel::Accepted, Qt::DescendingOrder);
    const QString file = dir.filePath("report");
    QString suggested;
    // The asker returns a name without an extension; the file is read back from that name plus
    // ".csv", which the dialog adds.
    dialog.setSaveFileAsker([&](const QString& name) {
        suggested = name;
        return file;
    });
    test::MessageCapture messages;
    dialog.exportClick();
    EXPECT_EQ(suggested, "运行报告.csv");
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith("运行报告已导出，共4个任务"))
        << messages.messages[0].toStdString();

    bool bom = false;
    const QList<QStringList> rows = test::readCsv(file + ".csv", &bom);
    // A byte order mark is expected at the start of the file.
    EXPECT_TRUE(bom);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], RunReportModel::headers());
    EXPECT_EQ(rows[1],
              (QStringList{"腾讯", "'=宁波市", "西湖区", "餐饮", "2026-12-12 10:00:02", "2026-12-12 10:00:02",
                           "100", "1000", "900", "网络失败：服务器出错（HTTP 500）",
                           "HTTP 500, \"retried\""}));
    EXPECT_EQ(rows[2].value(RunReportModel::City), "杭州市");
    EXPECT_EQ(rows[3].value(RunReportModel::Outcome), "服务拒绝");
    EXPECT_EQ(rows[4].value(RunReportModel::Outcome), "未开始");
}

// The name gets ".csv" before the question about replacing, so the question
// is about the file that would be written; "否" asks for another name.
TEST_F(RunReportDialogTest, ExportAsksAboutTheCompletedFileBeforeReplacingIt) {
    QFile existing(dir.filePath("report.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    int asked = 0;
    // The first call returns the existing file's name without .csv, and the second returns an
    // empty name. Two calls show that refusing to replace asks for another name, and that an empty
    // name ends the export.
    dialog.setSaveFileAsker([&](const QString&) { return ++asked == 1 ? dir.filePath("report") : QString(); });
    QStringList questions;
    // Every question is answered no; the previous handler is restored right after the export.
    const QuestionHandler previous = setQuestionHandler([&](const QString& q) {
        questions << q;
        return false;
    });
    test::MessageCapture messages;
    dialog.exportClick();
    setQuestionHandler(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(questions, QStringList{"report.csv 已存在。您想要替换它吗？"});
    // Nothing was written, so no message is shown, and the existing file keeps its contents.
    EXPECT_TRUE(messages.messages.isEmpty());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep me");
}

TEST_F(RunReportDialogTest, AnEmptyReportAsksForNoFileAndShowingReadsTheStoreAgain) {
    // The store is emptied before the first showing, so the dialog reads no rows.
    store.clearData();
    dialog.show();
    EXPECT_EQ(dialog.model().rowCount(), 0);
    bool asked = false;
    dialog.setSaveFileAsker([&](const QString&) {
        asked = true;
        return QString();
    });
    test::MessageCapture messages;
    dialog.exportClick();
    // With no rows, no file name is asked for and exactly one message is shown.
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.messages, QStringList{"没有可导出的数据"});

    dialog.hide();
    // A row saved while the dialog is hidden appears at the next showing, with "no results" shown
    // as 无结果.
    store.saveTaskRow(task(7, "丽水市", 2, "no results"));
    dialog.show();
    EXPECT_EQ(column(RunReportModel::Outcome), QStringList{"无结果"});
}

TEST(RunReportDialog, AStoreThatCannotBeReadSaysSoAndShowsNothing) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("qmr.db"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not a readable database; showing the dialog must not throw, and the
    // summary has to say that the store could not be read.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    RunReportDialog dialog(bad.fileName());
    EXPECT_NO_THROW(dialog.show());
    EXPECT_EQ(dialog.model().rowCount(), 0);
    EXPECT_TRUE(dialog.summaryText().startsWith("无法读取运行报告")) << dialog.summaryText().toStdString();
}
