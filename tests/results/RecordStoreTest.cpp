// Persistence of accepted records: what a row in ditudata holds, that a new
// intake over the same file remembers them, that the clear button empties
// them, and that a process killed mid-run keeps every accepted record.
#include "results/RecordStore.h"
#include "results/RecordIntake.h"
#include "results/ResultModel.h"
#include "support/Sqlite.h"
#include "tasks/DBconn.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// Intake options for these tests: landline and contact checks are off, and phone-based
// de-duplication follows phoneMode, which a test must set before it builds the intake.
struct Inputs : IntakeInputs {
    bool phoneMode = false;
    bool noLandline() const override { return false; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return phoneMode; }
};

class StoreFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("qmr.db"); }
    void SetUp() override { DBconn(path()).initDB(); }

    // Reads every stored row back through the static forEachRecord, so no open RecordStore is
    // needed. Rows come in the order forEachRecord yields them.
    QList<StoredRecord> records() {
        QList<StoredRecord> all;
        RecordStore::forEachRecord(path(), [&](const StoredRecord& r) { all << r; });
        return all;
    }
};

// The first row is accepted and its title and address come back trimmed, while the keyword keeps
// its trailing space. The second row matches it once trimmed and is rejected as a duplicate. The
// third is rejected because its title contains the word in setRun's list, so exactly one row
// reaches ditudata.
TEST_F(StoreFixture, AcceptedRecordsAreStoredAsTheGridShowsThemAndRejectedOnesAreNot) {
    RecordStore store(path());
    ResultModel model;
    Inputs inputs;
    RecordIntake intake(model, inputs, &store);
    // The data source given here ends up in the stored dataSource, and the list holding 排除 is what
    // rejects the third row below.
    intake.setRun({1, false, "高德", {"排除"}, {}});
    // The comma-separated second argument is split, so 13812345678 is stored as mobile and 0571-1
    // as phone.
    intake.addRowToTable(" 甲'店 ", "13812345678,0571-1", " 西湖路1号 ", "杭州市", "餐饮 ", "120.1", "30.2",
                         "u1");
    intake.addRowToTable("甲'店", "13812345678,0571-1", "西湖路1号", "杭州市", "餐饮 ", "", "",
                         "");                                                 // duplicate
    intake.addRowToTable("排除店", "1", "路", "杭州市", "餐饮 ", "", "", ""); // excluded
    const QList<StoredRecord> all = records();
    ASSERT_EQ(all.size(), 1);
    const StoredRecord& r = all[0];
    EXPECT_EQ(r.title, "甲'店");
    EXPECT_EQ(r.mobile, "13812345678");
    EXPECT_EQ(r.phone, "0571-1");
    EXPECT_EQ(r.address, "西湖路1号");
    EXPECT_EQ(r.city, "杭州市");
    EXPECT_EQ(r.keyword, "餐饮 ");
    EXPECT_EQ(r.dataSource, "高德");
    EXPECT_EQ(r.x, "120.1");
    EXPECT_EQ(r.y, "30.2");
    EXPECT_EQ(r.url, "u1");
    // The creation time differs on each run, so only its length of 19 characters is checked.
    EXPECT_EQ(r.createTime.size(), 19);
    // coordinates() joins x and y with a comma, giving 120.1,30.2.
    EXPECT_EQ(r.coordinates(), "120.1,30.2");
}

TEST_F(StoreFixture, ANewIntakeRemembersStoredRecordsUntilTheClearButton) {
    {
        RecordStore store(path());
        ResultModel model;
        Inputs inputs;
        RecordIntake intake(model, inputs, &store);
        intake.addRowToTable("甲", "13812345678", "路", "杭州市", "餐饮 ", "", "", "");
    }
    RecordStore store(path());
    ResultModel model;
    Inputs inputs;
    // With phone de-duplication on, the same mobile number makes 乙 a duplicate even though its
    // title and address differ from the stored 甲.
    inputs.phoneMode = true;
    RecordIntake intake(model, inputs, &store);
    QStringList statuses;
    QObject::connect(&intake, &RecordIntake::statusText, [&](const QString& t) { statuses << t; });
    intake.addRowToTable("乙", "13812345678", "别处", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(statuses, QStringList{"去重：乙"});
    // Clearing empties the store as well as the grid, so the same 乙 is then accepted: no second
    // status line appears and one row is stored.
    intake.clearResults();
    EXPECT_EQ(store.count(), 0);
    intake.addRowToTable("乙", "13812345678", "别处", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(store.count(), 1);
}

// After a restart the grid shows the most recent stored records under their
// places among all of them, the label counts them all, and new records are
// numbered on and checked against every stored one.
TEST_F(StoreFixture, ANewIntakeShowsTheMostRecentStoredRecordsAndCountsThemAll) {
    // Three more records are stored than the grid can show, so the oldest three are hidden.
    const int stored = ResultModel::kMaxGridRows + 3;
    {
        RecordStore store(path());
        StoredRecord r;
        r.city = "杭州市";
        r.keyword = "餐饮 ";
        for (int i = 1; i <= stored; ++i) {
            r.title = QString("店%1").arg(i);
            // The mobile is 138 followed by i padded to eight digits, for example i = 1 gives
            // 13800000001, which the duplicate check further down reuses.
            r.mobile = QString("138%1").arg(i, 8, 10, QChar('0'));
            // Only the last record gets coordinates, so the coordinates cell of the last grid row
            // proves it is the newest record.
            r.x = i == stored ? "120.1" : "";
            r.y = i == stored ? "30.2" : "";
            store.insert(r);
        }
    }
    RecordStore store(path());
    ResultModel model;
    Inputs inputs;
    RecordIntake intake(model, inputs, &store);
    QStringList statuses;
    QObject::connect(&intake, &RecordIntake::statusText, [&](const QString& t) { statuses << t; });
    EXPECT_EQ(intake.resultNumText(), QString::number(stored));
    // The grid has kMaxGridRows + 1 rows because row 0 is the header row. Records 4 to stored fill
    // rows 1 to kMaxGridRows, and hiddenCount is therefore 3.
    EXPECT_EQ(model.gridRowCount(), ResultModel::kMaxGridRows + 1);
    EXPECT_EQ(intake.hiddenCount(), 3);
    // Numbers are positions among all stored records rather than grid positions, so grid row 1
    // shows number 4.
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, 1), "4");
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 1), "店4");
    const int last = ResultModel::kMaxGridRows;
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, last), QString::number(stored));
    EXPECT_EQ(model.cell(ResultModel::CoordinatesColumn, last), "120.1,30.2");
    EXPECT_EQ(model.cell(ResultModel::KeywordColumn, last), "餐饮 ");

    // A record hidden from the grid is still a duplicate.
    intake.addRowToTable("店1", "13800000001", "", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(statuses, QStringList{"去重：店1"});
    // The new record is numbered stored + 1 and lands in the last grid row, and the oldest shown
    // record scrolls out, so row 1 now holds 店5.
    intake.addRowToTable("新店", "13900000000", "", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(intake.resultNumText(), QString::number(stored + 1));
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, last), QString::number(stored + 1));
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 1), "店5");
    EXPECT_EQ(store.count(), stored + 1);

    // An empty store leaves the initial state.
    intake.clearResults();
    // Over an empty store a new intake shows a label of 0, the header with one empty row, and
    // nothing hidden.
    RecordIntake fresh(model, inputs, &store);
    EXPECT_EQ(fresh.resultNumText(), "0");
    EXPECT_EQ(model.gridRowCount(), 2);
    EXPECT_EQ(fresh.hiddenCount(), 0);
}

// The window reads a large store in the background: records that arrive
// meanwhile wait for de-duplication to know every stored record, then go
// through in their order; the grid and the count follow when it is done.
TEST_F(StoreFixture, BackgroundLoadingHoldsNewRecordsUntilTheStoreIsRead) {
    const int stored = ResultModel::kMaxGridRows + 3;
    {
        RecordStore store(path());
        StoredRecord r;
        for (int i = 1; i <= stored; ++i) {
            r.title = QString("店%1").arg(i);
            r.mobile = QString("138%1").arg(i, 8, 10, QChar('0'));
            store.insert(r);
        }
    }
    RecordStore store(path());
    ResultModel model;
    Inputs inputs;
    // With InBackground the constructor returns before the store has been read, and isLoading
    // stays true until loaded is emitted.
    RecordIntake intake(model, inputs, &store, nullptr, RecordIntake::Loading::InBackground);
    QSignalSpy loaded(&intake, &RecordIntake::loaded);
    QStringList statuses;
    QObject::connect(&intake, &RecordIntake::statusText, [&](const QString& t) { statuses << t; });
    ASSERT_TRUE(intake.isLoading());
    // Three records arrive while reading: a copy of a stored one, a new one, and a copy of the new
    // one.
    intake.addRowToTable("店1", "13800000001", "", "杭州市", "餐饮 ", "", "", "");
    intake.addRowToTable("新店", "13900000000", "", "杭州市", "餐饮 ", "", "", "");
    intake.addRowToTable("新店", "13900000000", "", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(store.count(), stored) << "nothing is written before the store has been read";

    // QSignalSpy::wait runs the event loop for up to 30 s until the read finishes.
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_FALSE(intake.isLoading());
    // The held records are then processed in arrival order: 店1 is rejected, the first 新店 is
    // accepted, and the second 新店 is rejected as a copy of the first.
    EXPECT_EQ(statuses, (QStringList{"去重：店1", "去重：新店"}));
    EXPECT_EQ(intake.resultNumText(), QString::number(stored + 1));
    EXPECT_EQ(store.count(), stored + 1);
    const int last = ResultModel::kMaxGridRows;
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, last), "新店");
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, last), QString::number(stored + 1));
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 1), "店5");

    // Cleared while still reading: nothing read comes back afterwards.
    RecordIntake again(model, inputs, &store, nullptr, RecordIntake::Loading::InBackground);
    again.clearResults();
    QSignalSpy loadedAgain(&again, &RecordIntake::loaded);
    EXPECT_FALSE(loadedAgain.wait(300));
    EXPECT_EQ(again.resultNumText(), "0");
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(model.gridRowCount(), 2);
}

// A fresh file has no ditudata table, so the constructor throws SqliteError.
TEST_F(StoreFixture, OpeningAFileWithoutTheTableFails) {
    QTemporaryDir other;
    EXPECT_THROW(RecordStore(other.filePath("empty.db")), SqliteError);
}

TEST_F(StoreFixture, AStoreFailureIsReportedOnceAndNoAcceptedRecordIsDropped) {
    RecordStore store(path());
    ResultModel model;
    Inputs inputs;
    RecordIntake intake(model, inputs, &store);
    {
        // A separate connection adds a trigger that makes every insert into ditudata abort with
        // that message. The connection closes when this block ends.
        Database db(path());
        db.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON ditudata BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    QStringList failures;
    QObject::connect(&intake, &RecordIntake::storeFailed, [&](const QString& e) { failures << e; });
    // Both inserts fail but storeFailed is emitted only once. Both records still count in the
    // label, and both are kept as unsaved.
    intake.addRowToTable("甲", "1", "路", "杭州市", "餐饮 ", "", "", "");
    intake.addRowToTable("乙", "1", "路", "杭州市", "餐饮 ", "", "", "");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("disk says no"));
    EXPECT_EQ(intake.resultNumText(), "2");
    EXPECT_EQ(intake.unsavedCount(), 2);

    // Once the store takes records again, the refused ones are written first,
    // in the order they were accepted.
    Database(path()).exec("DROP TRIGGER refuse");
    // retryUnsaved returns true once the held records have been written. 丙 goes through
    // afterwards, so the file order is 甲, 乙, 丙.
    EXPECT_TRUE(intake.retryUnsaved());
    intake.addRowToTable("丙", "1", "路", "杭州市", "餐饮 ", "", "", "");
    QStringList titles;
    store.forEachRecord([&](const StoredRecord& r) { titles << r.title; });
    EXPECT_EQ(titles, (QStringList{"甲", "乙", "丙"}));
}

// The helper takes records through intake into the store and prints the
// number of each once intake returned. SIGKILL at an arbitrary moment must
// leave every printed record in the file, and the file intact.
TEST_F(StoreFixture, AProcessKilledMidRunKeepsEveryAcceptedRecord) {
    QProcess child;
    // The helper executable sits next to the test executable and gets the database path as its
    // only argument.
    child.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath("intake_kill_helper"));
    child.setArguments({path()});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    long last = -1;
    // Polls the child's output until it has printed a number of at least 3000, for up to 60 s. The
    // second-last element of the split is the last complete line, since the final element is
    // whatever follows the last newline.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            out += child.readAllStandardOutput();
            const QList<QByteArray> lines = out.split('\n');
            if (lines.size() >= 2)
                last = lines[lines.size() - 2].toLong();
            return last >= 3000;
        },
        60000));
    // On Unix kill() sends SIGKILL, so the child cannot flush or close anything, and its exit
    // status is CrashExit.
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Lines printed just before the kill are read too, so last is the highest number actually
    // printed.
    out += child.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    last = lines[lines.size() - 2].toLong();

    {
        Database db(path());
        // integrity_check returns the single row ok when the file is not damaged.
        Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
    }
    QSet<QString> titles;
    for (const StoredRecord& r : records())
        titles.insert(r.title);
    long missing = 0;
    // The printed numbers start at 0, so records 店0 to 店last must all be present. More records are
    // allowed, for those written after the last printed line.
    for (long i = 0; i <= last; ++i)
        missing += titles.contains(QString("店%1").arg(i)) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << last + 1 << " accepted records";
    EXPECT_GE(titles.size(), last + 1);
}

} // namespace
