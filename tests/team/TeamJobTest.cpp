// The shared job's SQL against a real PostgreSQL server: layout checks,
// creating and joining, claims under concurrency, leases, listings unique by
// their key, streaming, progress, and connection failures.
#include "team/TeamJob.h"
#include "team/Pg.h"
#include "tests/team/PgServer.h"

#include <QJsonArray>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace vantorel::test {
namespace {

// One PgServer serves the whole suite, and each test gets a database of its own, so jobs and
// tables never leak between tests. The password_ member is built with the fixture, before SetUp,
// so every connection made in a test finds PGPASSWORD already set.
class TeamJobTest : public ::testing::Test {
protected:
    // A cluster is created once because initdb and pg_ctl are slow; ok() is checked in each SetUp,
    // so a failed start shows up in every test together with the server's log.
    static void SetUpTestSuite() { server_ = new PgServer; }
    static void TearDownTestSuite() {
        // Deleting the object stops the server.
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->ok()) << server_->error().toStdString();
        // The static counter is shared by every TeamJobTest test, giving job_test_1, job_test_2
        // and so on in run order, so no database name repeats within the process.
        static int n = 0;
        database_ = QStringLiteral("job_test_%1").arg(++n);
        ASSERT_TRUE(server_->createDatabase(database_)) << server_->error().toStdString();
    }
    // Each call opens a new connection. Tests need several at once, for example one to cut the
    // others. The constructor throws PgError when it cannot connect.
    std::unique_ptr<PgConnection> connect() {
        return std::make_unique<PgConnection>(server_->uri(database_));
    }

    // Task i gets the city 城i and the district 区 only for odd i. For example, definition(5) queues
    // 城0…城4 with districts "", 区, "", 区, "", so tasks with and without a district both occur.
    // provider lets a test build a definition that differs from the stored one.
    static TeamJob::Definition definition(int tasks, const QString& provider = "tianditu") {
        TeamJob::Definition d;
        d.name = "全国餐饮";
        d.options = QJsonObject{{"provider", provider},
                                {"cities", QJsonArray{"杭州市"}},
                                {"keywords", QJsonArray{"餐饮"}},
                                {"phoneDedup", false}};
        for (int i = 0; i < tasks; ++i)
            d.tasks.append({QStringLiteral("城%1").arg(i), i % 2 ? QStringLiteral("区") : QString(), "餐饮"});
        return d;
    }

    // The address holds a quote and a backslash, and the keyword ends in a space. The listings
    // test compares records read back field by field, so these values must come through unchanged.
    static StoredRecord record(const QString& title, const QString& mobile, const QString& phone) {
        StoredRecord r;
        r.createTime = "2026-01-01 10:00:00";
        r.title = title;
        r.mobile = mobile;
        r.phone = phone;
        r.address = "路\"1\\号";
        r.city = "杭州市";
        r.keyword = "餐饮 ";
        r.dataSource = "天地图";
        r.x = "120.1";
        r.y = "30.2";
        return r;
    }

    static PgServer* server_;
    PgPasswordEnv password_{PgServer::password()};
    QString database_;
};

PgServer* TeamJobTest::server_ = nullptr;

// prepareTeamSchema must be repeatable on a ready layout. It throws TeamRefusal, and changes
// nothing, when the version is newer, when a column is missing, or when our tables exist without
// the version table.
TEST_F(TeamJobTest, LayoutIsCreatedOnceAndOtherLayoutsAreRefusedUntouched) {
    auto db = connect();
    prepareTeamSchema(*db);
    prepareTeamSchema(*db); // a second collector finds it ready
    EXPECT_EQ(db->exec("SELECT version FROM vantorel_schema").integer(0, 0), kTeamSchemaVersion);

    // A newer program's layout.
    db->exec("UPDATE vantorel_schema SET version = 2");
    try {
        prepareTeamSchema(*db);
        FAIL() << "a newer layout was accepted";
    } catch (const TeamRefusal& e) {
        EXPECT_TRUE(e.message().contains("version 2")) << e.message().toStdString();
    }
    // The version is still 2, so the refusal wrote nothing.
    EXPECT_EQ(db->exec("SELECT version FROM vantorel_schema").integer(0, 0), 2);

    // Another layout: a column missing.
    db->exec("UPDATE vantorel_schema SET version = 1");
    // The version is set back to 1 first, so the refusal here comes from the missing column alone.
    db->exec("ALTER TABLE vantorel_listings DROP COLUMN dedup_hash");
    EXPECT_THROW(prepareTeamSchema(*db), TeamRefusal);

    // Tables of ours without a version table: refused, not created over.
    auto other = std::make_unique<PgConnection>(server_->uri(database_));
    other->exec("DROP TABLE vantorel_schema");
    try {
        prepareTeamSchema(*other);
        FAIL() << "a layout without a version was accepted";
    } catch (const TeamRefusal& e) {
        EXPECT_TRUE(e.message().contains("another layout")) << e.message().toStdString();
    }
    // to_regclass gives NULL for a table that does not exist, and "t" is PostgreSQL's text for
    // true. This checks that the refusal did not recreate the version table.
    EXPECT_EQ(other->exec("SELECT to_regclass('vantorel_schema') IS NULL").text(0, 0), "t");
}

TEST_F(TeamJobTest, FirstCollectorCreatesLaterOnesJoinOrAreRefusedByTheDifference) {
    auto db = connect();
    prepareTeamSchema(*db);
    bool created = false;
    // The created flag tells the first caller apart from the others. The job's id is shared by
    // every collector that joins.
    const TeamJob job = TeamJob::createOrJoin(*db, definition(5), &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(job.unfinished(*db), 5);
    const TeamJob joined = TeamJob::createOrJoin(*db, definition(5), &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(joined.id(), job.id());
    EXPECT_EQ(job.unfinished(*db), 5) << "joining must not queue the tasks again";
    // A differing option is refused, and the message names the option and both values, the stored
    // one and the offered one.
    try {
        TeamJob::createOrJoin(*db, definition(5, "tencent"));
        FAIL() << "a job with another provider was joined";
    } catch (const TeamRefusal& e) {
        EXPECT_TRUE(e.message().contains("--provider")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("tianditu")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("tencent")) << e.message().toStdString();
    }
    // open only finds an existing job by name and never creates one.
    EXPECT_THROW(TeamJob::open(*db, "没有这个任务"), TeamRefusal);
}

// Eight threads, each with its own connection and collector, drain 400 tasks. Each thread writes
// only claimed[t], so the vectors need no lock. They are read only after every join.
TEST_F(TeamJobTest, ConcurrentClaimersTakeEveryTaskExactlyOnceInOrder) {
    auto db = connect();
    prepareTeamSchema(*db);
    const TeamJob job = TeamJob::createOrJoin(*db, definition(400));
    std::vector<std::vector<qint64>> claimed(8);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            try {
                PgConnection own(server_->uri(database_));
                const qint64 collector = job.registerCollector(own, QStringLiteral("c%1").arg(t));
                // claim gives an empty optional once no task is free, which ends the loop. Tasks
                // held by another thread under a live 60-second lease are not free.
                while (const std::optional<TeamTask> task = job.claim(own, collector, 60)) {
                    claimed[size_t(t)].push_back(task->id);
                    TeamJob::finish(own, task->id, collector, "finished", {});
                }
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    ASSERT_EQ(failures, 0);
    QSet<qint64> all;
    for (const auto& ids : claimed) {
        // Each thread's ids must rise, because a claim takes the lowest free task. No id may
        // appear twice across threads, and the union must reach all 400.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "each claimer takes the lowest free task";
        for (qint64 id : ids)
            EXPECT_FALSE(all.contains(id)) << "task " << id << " claimed twice";
        all.unite(QSet<qint64>(ids.begin(), ids.end()));
    }
    EXPECT_EQ(all.size(), 400);
    EXPECT_EQ(job.unfinished(*db), 0);
}

// attempt counts claims of a task: 1 at first, 2 after a reclaim. renew succeeds only for the
// current holder of a live lease.
TEST_F(TeamJobTest, AnExpiredLeaseIsClaimedAgainAndItsFormerHolderLearnsIt) {
    auto db = connect();
    prepareTeamSchema(*db);
    const TeamJob job = TeamJob::createOrJoin(*db, definition(2));
    const qint64 a = job.registerCollector(*db, "a");
    const qint64 b = job.registerCollector(*db, "b");
    const std::optional<TeamTask> first = job.claim(*db, a, 60);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->attempt, 1);
    EXPECT_TRUE(TeamJob::renew(*db, first->id, a, 60));
    const std::optional<TeamTask> second = job.claim(*db, b, 60);
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id) << "a live lease is not taken";
    EXPECT_FALSE(job.claim(*db, b, 60)) << "both tasks are held";

    // a's lease runs out (as if it had been killed a minute ago).
    db->exec("UPDATE vantorel_tasks SET lease_until = now() - interval '1 second' WHERE id = $1",
             {QString::number(first->id)});
    // The expired task is the only one free, so b gets first->id back as its second attempt.
    const std::optional<TeamTask> again = job.claim(*db, b, 60);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->attempt, 2);
    EXPECT_FALSE(TeamJob::renew(*db, first->id, a, 60)) << "a no longer holds it";

    // A released task waits again; a finished one is never claimed again.
    TeamJob::release(*db, second->id, b);
    TeamJob::finish(*db, again->id, b, "finished", {});
    const std::optional<TeamTask> released = job.claim(*db, a, 60);
    ASSERT_TRUE(released);
    EXPECT_EQ(released->id, second->id);
    TeamJob::finish(*db, released->id, a, "no results", {});
    EXPECT_FALSE(job.claim(*db, a, 60));

    const TeamStatus status = job.status(*db, 60);
    EXPECT_EQ(status.done, 2);
    EXPECT_EQ(status.waiting + status.claimed + status.expired, 0);
    ASSERT_EQ(status.collectors.size(), 2);
    // b finished one task and a finished one, so the collectors' tasksDone adds up to 2, whichever
    // order the list has.
    EXPECT_EQ(status.collectors[0].tasksDone + status.collectors[1].tasksDone, 2);
}

// insertListings returns how many rows were newly stored. A record whose key is already stored, or
// that repeats within the batch, adds nothing.
TEST_F(TeamJobTest, ListingsAreStoredOncePerKeyAndStreamBackInOrder) {
    auto db = connect();
    prepareTeamSchema(*db);
    const TeamJob job = TeamJob::createOrJoin(*db, definition(1));
    const qint64 c = job.registerCollector(*db, "c");
    QList<StoredRecord> batch;
    for (int i = 0; i < 2500; ++i)
        batch.append(record(QStringLiteral("店{%1},\"x\"").arg(i), QStringLiteral("1380000%1").arg(i), {}));
    EXPECT_EQ(job.insertListings(*db, c, batch), 2500);
    // The same batch again (a resend after a lost answer): nothing new.
    EXPECT_EQ(job.insertListings(*db, c, batch.mid(0, 700)), 0);
    // One new among old ones, and a duplicate inside one batch.
    QList<StoredRecord> mixed = batch.mid(10, 3);
    mixed << record("新店", "", "0571-1") << record("新店", "", "0571-1");
    // Three old records and two copies of one new record store exactly one row: 2500 + 1 = 2501.
    EXPECT_EQ(job.insertListings(*db, c, mixed), 1);
    EXPECT_EQ(job.listingCount(*db), 2501);

    QList<StoredRecord> back;
    // Rows come back in the order they were inserted, so the first 2500 must equal batch and the
    // last must be 新店.
    job.forEachListing(*db, [&](const StoredRecord& r) { back.append(r); });
    ASSERT_EQ(back.size(), 2501);
    EXPECT_EQ(back.mid(0, 2500), batch) << "every field survives, quotes and braces too, in order";
    EXPECT_EQ(back.last().title, "新店");
}

// With the second argument false, every compared field counts. With true, matching phones make the
// keys equal even when titles differ, but a different set of phones does not. With no phone at
// all, the title counts again.
TEST(TeamDedupKey, ModesCompareTheFieldsIntakeCompares) {
    StoredRecord a;
    a.title = "甲";
    a.address = "路";
    a.mobile = "13800000001";
    a.phone = "0571-1";
    StoredRecord otherTitle = a;
    otherTitle.title = "乙";
    StoredRecord onlyLandline = otherTitle;
    onlyLandline.mobile.clear();
    StoredRecord noPhone = a;
    noPhone.mobile.clear();
    noPhone.phone.clear();
    StoredRecord noPhoneOtherTitle = noPhone;
    noPhoneOtherTitle.title = "乙";
    struct Case {
        const char* name;
        StoredRecord x, y;
        bool sameFull, samePhone;
    } cases[] = {
        {"identical", a, a, true, true},
        {"other title, same phones", a, otherTitle, false, true},
        {"landline only vs both", a, onlyLandline, false, false},
        {"no phone: all fields count", noPhone, noPhoneOtherTitle, false, false},
        {"no phone, identical", noPhone, noPhone, true, true},
    };
    for (const Case& c : cases) {
        // sameFull is the expected key equality with false, and samePhone the expected key
        // equality with true.
        EXPECT_EQ(teamDedupKey(c.x, false) == teamDedupKey(c.y, false), c.sameFull) << c.name;
        EXPECT_EQ(teamDedupKey(c.x, true) == teamDedupKey(c.y, true), c.samePhone) << c.name;
    }
}

TEST_F(TeamJobTest, ConnectionFailuresNameTheServerAndNeverThePassword) {
    {
        // The scope ends by restoring the fixture's correct password, so the rest of the test
        // connects normally.
        PgPasswordEnv wrong("wrong-Password-42");
        try {
            PgConnection db(server_->uri(database_));
            FAIL() << "a wrong password connected";
        } catch (const PgError& e) {
            // A failed login reports connectionLost() true. The message names host, port and
            // database and the server's reason, but never the password.
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("127.0.0.1:%1/%2").arg(server_->port()).arg(database_)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("password authentication failed")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("wrong-Password-42"));
        }
    }
    try {
        // Port 1 is closed; connect_timeout=5 is a libpq parameter that bounds the wait.
        PgConnection db(QStringLiteral("postgresql://teamtest@127.0.0.1:1/nowhere?connect_timeout=5"));
        FAIL() << "connected to a closed port";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.message().contains("127.0.0.1:1/nowhere")) << e.message().toStdString();
    }
    // A statement on a connection the server has cut is a lost connection.
    auto db = connect();
    auto admin = connect();
    // Every session on this database except admin's own (pg_backend_pid) is terminated, which cuts
    // db.
    admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> "
                "pg_backend_pid()",
                {database_});
    try {
        db->exec("SELECT 1");
        FAIL() << "a cut connection answered";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();
    }
    // A refused statement is not.
    try {
        admin->exec("SELECT * FROM no_such_table");
        FAIL();
    } catch (const PgError& e) {
        // A statement the server rejects on a live connection is not reported as lost, and the
        // message names the missing table.
        EXPECT_FALSE(e.connectionLost());
        EXPECT_TRUE(e.message().contains("no_such_table"));
    }
}

} // namespace
} // namespace vantorel::test
