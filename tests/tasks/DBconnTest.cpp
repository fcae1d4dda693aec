/*
 * Exercises DBconn's SQLite task queue through a real file in a temporary folder. StoreTest gives
 * each test a fresh store with initDB already called, and count() reads one integer through a
 * separate Database connection, so the checks see what was written to the file. Tasks go in
 * through addKeyword under a provider number and come out in id order, and each claim marks its
 * row with status 2. initDB must keep existing rows and must refuse a file whose ditudata has
 * another layout.
 */
#include "support/Sqlite.h"
#include "tasks/DBconn.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("qmr.db"); }
    // Members are initialised in declaration order, so dir exists before store is built from its
    // path, and SetUp creates the tables before any test body runs.
    DBconn store{dir.filePath("qmr.db")};
    void SetUp() override { store.initDB(); }

    int count(const QString& sql) {
        Database db(path());
        Statement st(db, sql);
        // Returns -1 when the query yields no row, which a count(*) query never does, so -1 in a
        // failure means the statement returned nothing.
        return st.step() ? int(st.integer(0)) : -1;
    }
};
} // namespace

// peekKeywordWithRetry returns the task and its provider number, and std::nullopt once the queue
// is empty. peakOneKeyword returns {"0"} as its end marker instead.
TEST_F(StoreTest, ClaimsInIdOrderThenGivesTheEndMarker) {
    store.addKeyword(3, {"A@@@d1@@@x", "A@@@d2@@@x", "B@@@@@@x"});
    EXPECT_EQ(store.peekKeywordWithRetry(), (QStringList{"A@@@d1@@@x", "3"}));
    EXPECT_EQ(store.peekKeywordWithRetry(), (QStringList{"A@@@d2@@@x", "3"}));
    EXPECT_EQ(count("SELECT count(*) FROM keywordMeta WHERE status=2"), 2);
    EXPECT_EQ(store.peakOneKeyword(), (QStringList{"B@@@@@@x", "3"}));
    EXPECT_EQ(store.peakOneKeyword(), (QStringList{"0"}));
    EXPECT_EQ(store.peekKeywordWithRetry(), std::nullopt);
}

// Quotes, backslashes, markup, tabs and extra @ signs inside a task must come back unchanged and
// in insertion order.
TEST_F(StoreTest, TaskStringsRoundTripWhole) {
    const QStringList tasks = {
        "O'Hare@@@@@@bar's",
        "杭\"州@@@\\区@@@<script>\"</script>",
        "a@b@@@@@@@x\\",
        "  spaced  @@@\t@@@关键词",
    };
    store.addKeyword(6, tasks);
    for (qsizetype i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(store.peekKeywordWithRetry()->first(), tasks[i]);
}

// initDB on a file that already has tables keeps both the queued tasks and the collected rows.
// clearKeyword empties only keywordMeta, while clearData empties both tables.
TEST_F(StoreTest, InitKeepsRowsOfAnEarlierStartAndClearKeywordOnlyEmptiesTheQueue) {
    store.addKeyword(1, {"A@@@@@@x", "B@@@@@@x"});
    {
        Database db(path());
        db.exec("INSERT INTO ditudata(title) VALUES('kept')");
    }
    DBconn again(path());
    again.initDB();
    EXPECT_EQ(count("SELECT count(*) FROM keywordMeta"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM ditudata"), 1);
    again.clearKeyword();
    EXPECT_EQ(count("SELECT count(*) FROM keywordMeta"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM ditudata"), 1);
    again.addKeyword(1, {"C@@@@@@x"});
    again.clearData();
    EXPECT_EQ(count("SELECT count(*) FROM keywordMeta"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM ditudata"), 0);
}

TEST_F(StoreTest, CreatesTheDocumentedTables) {
    Database db(path());
    Statement st(db, "SELECT sql FROM sqlite_master WHERE name='keywordMeta'");
    ASSERT_TRUE(st.step());
    // The exact CREATE statement is compared, so any change to the column names, types or order in
    // initDB breaks this test.
    EXPECT_EQ(st.text(0), "CREATE TABLE keywordMeta ([id] INTEGER PRIMARY KEY AUTOINCREMENT,[ditu_type] INTEGER "
                          "(3),[keyword] VARCHAR (60),[status] INTEGER (3),[type] INTEGER (3))");
    EXPECT_TRUE(db.tableExists("ditudata"));
    Statement idx(db, "SELECT count(*) FROM sqlite_master WHERE name='ditudataIdx1'");
    ASSERT_TRUE(idx.step());
    EXPECT_EQ(idx.integer(0), 1);
}

TEST(Store, UnopenableFileNamesThePath) {
    DBconn store("/nonexistent-dir/qmr.db");
    try {
        store.initDB();
        FAIL() << "expected an error";
    } catch (const SqliteError& e) {
        // The message starts with the quoted path, which shows which file could not be opened.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Failed to open database \"/nonexistent-dir/qmr.db\" : "))
            << e.what();
    }
}

// An existing ditudata with other columns makes initDB throw an error naming that table. Its one
// row must survive, and no keywordMeta table may be created.
TEST(StoreLayout, AFileWithAnotherLayoutIsRefusedUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath("qmr.db");
    {
        Database db(path);
        db.exec("CREATE TABLE ditudata (id INTEGER PRIMARY KEY, name TEXT)");
        db.exec("INSERT INTO ditudata(name) VALUES('someone else''s row')");
    }
    DBconn store(path);
    try {
        store.initDB();
        FAIL() << "an incompatible ditudata was accepted";
    } catch (const SqliteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("ditudata")) << e.what();
    }
    Database db(path);
    Statement rows(db, "SELECT count(*) FROM ditudata");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 1);
    EXPECT_FALSE(db.tableExists("keywordMeta")) << "nothing was created either";
}
