// Which tasks a resumed run does again: the claimed ones whose end is not in
// the run report (whichever lane had them), and the never-queued first task
// when it had not ended.
#include "tasks/ResumePlan.h"
#include "tasks/DBconn.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

class ResumePlanTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DBconn store{dir.filePath("qmr.db")};
    void SetUp() override { store.initDB(); }

    void ended(const QString& city, const QString& outcome) {
        DBconn::TaskRow row;
        row.run = "2026-01-01 00:00:00";
        row.serial = ++serial_;
        row.city = city;
        row.keyword = "x";
        row.outcome = outcome;
        store.saveTaskRow(row);
    }

private:
    qint64 serial_ = 0;
};

} // namespace

// Claimed: B (finished), C (stopped under the main lane), D (the second
// lane's, killed: no row at all). Waiting: E. The first task A was never
// queued.
TEST_F(ResumePlanTest, UnendedTasksOfBothLanesGoBackAheadOfTheWaitingOnes) {
    store.addKeyword(4, {"B@@@@@@x", "C@@@@@@x", "D@@@@@@x", "E@@@@@@x"});
    for (int i = 0; i < 3; ++i)
        store.peekKeywordWithRetry();
    ended("A", "stopped");
    ended("B", "finished");
    ended("C", "stopped");

    const ResumePlan plan = prepareResume(store, "A@@@@@@x");
    EXPECT_EQ(plan.firstTask, "A@@@@@@x");
    EXPECT_EQ(plan.requeued, 2);
    EXPECT_EQ(store.waitingTasks(), (QStringList{"C@@@@@@x", "D@@@@@@x", "E@@@@@@x"}));
}

// The saved current task is done again only when it has not ended and is
// not a queue row (which goes back to the queue instead). Table of cases.
TEST_F(ResumePlanTest, TheSavedCurrentTaskIsFirstOnlyWhenItIsUnendedAndNeverQueued) {
    store.addKeyword(4, {"B@@@@@@x"});
    store.peekKeywordWithRetry();
    ended("F", "watchdog");
    struct Case {
        QString saved, first;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"F@@@@@@x", ""}, Case{"B@@@@@@x", ""}, Case{"G@@@@@@x", "G@@@@@@x"}})
        EXPECT_EQ(prepareResume(store, c.saved).firstTask, c.first) << c.saved.toStdString();
}
