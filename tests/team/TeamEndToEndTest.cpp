// Team mode end to end: real vantorel-collect processes (each with its
// headless browser) share one job in a real PostgreSQL server and collect
// from the fake Tianditu service. The job's export must equal what a single
// collector collects with the same options, however the collectors are
// killed, stopped or cut off from the database.
#include "results/RecordStore.h"
#include "team/Pg.h"
#include "tests/app/CollectorRunner.h"
#include "tests/team/PgServer.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace vantorel::test {
namespace {

const QStringList kCities = {"杭州市", "宁波市", "温州市", "嘉兴市"};
const QStringList kKeywords = {"餐饮", "酒店"};
constexpr int kPerTask = 900; // three pages of the fake Tianditu service

QStringList jobArgs() {
    QStringList args = {"--provider", "tianditu"};
    for (const QString& c : kCities)
        args << "--city" << c;
    for (const QString& k : kKeywords)
        args << "--keyword" << k;
    return args;
}

// The listing columns that do not depend on which task found a listing
// first: title, mobile, landline, address, source, coordinates, link.
QStringList listingKeys(const QList<QStringList>& rows) {
    QStringList keys;
    for (const QStringList& r : rows)
        keys << QStringList{r.value(1), r.value(2), r.value(3), r.value(4),
                            r.value(7), r.value(8), r.value(9)}
                    .join('|');
    keys.sort();
    return keys;
}

// Reads a running collector's standard error as it comes.
class Watched {
public:
    explicit Watched(QProcess& p) : p_(p) {}
    // Waits until the text has appeared; false after timeoutMs.
    bool waitFor(const QString& text, int timeoutMs = 120000) { return waitForAny({text}, timeoutMs); }
    bool waitForAny(const QStringList& texts, int timeoutMs = 120000) {
        QElapsedTimer clock;
        clock.start();
        const auto found = [&] {
            text_ += QString::fromUtf8(p_.readAllStandardError());
            return std::any_of(texts.begin(), texts.end(),
                               [&](const QString& t) { return text_.contains(t); });
        };
        while (!found()) {
            if (clock.elapsed() > timeoutMs || p_.state() == QProcess::NotRunning)
                return false;
            p_.waitForReadyRead(200);
        }
        return true;
    }
    int count(const QString& text) {
        text_ += QString::fromUtf8(p_.readAllStandardError());
        return text_.count(text);
    }
    QString text() {
        text_ += QString::fromUtf8(p_.readAllStandardError());
        return text_;
    }

private:
    QProcess& p_;
    QString text_;
};

class TeamEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new PgServer;
        services_ = new FakeMapServices;
        // Listings unique to each task, and five chains found under every
        // city of a keyword (stored once, by whichever task gets there first).
        for (int c = 0; c < kCities.size(); ++c) {
            for (int k = 0; k < kKeywords.size(); ++k) {
                QList<FakePoi> pois;
                for (int i = 0; i < 5; ++i)
                    pois.append({QStringLiteral("连锁%1-%2").arg(k).arg(i),
                                 QStringLiteral("0571-8%1%2").arg(k).arg(i, 6, 10, QChar('0')), "总店路",
                                 120.0 + i * 0.01, 30.0});
                for (int i = pois.size(); i < kPerTask; ++i)
                    pois.append({QStringLiteral("店%1-%2-%3").arg(c).arg(k).arg(i),
                                 QStringLiteral("13%1%2%3").arg(c).arg(k).arg(i, 7, 10, QChar('0')),
                                 QStringLiteral("路%1号").arg(i), 120.0 + c * 0.1, 30.0 + i * 0.0001});
                services_->setPois(kCities[c], kKeywords[k], pois);
            }
        }
        // Slow enough that a task spans several batches and a kill lands
        // inside one.
        services_->setLatencyMs(400);
    }
    static void TearDownTestSuite() {
        delete services_;
        delete server_;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->ok()) << server_->error().toStdString();
        static int n = 0;
        database_ = QStringLiteral("team_e2e_%1").arg(++n);
        ASSERT_TRUE(server_->createDatabase(database_)) << server_->error().toStdString();
    }

    QStringList team(const QString& job = "浙江餐饮酒店") const {
        return {"--team", server_->uri(database_), "--job", job, "--lease", "3"};
    }

    // The rows a single collector collects with the job's options.
    static const QList<QStringList>& reference() {
        static QList<QStringList> rows;
        if (rows.isEmpty()) {
            Collector single(*services_);
            const CollectorRun run = single.run(jobArgs());
            EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
            rows = run.rows;
        }
        return rows;
    }

    // The job's export, read back.
    CollectorRun exportJob(const QString& job = "浙江餐饮酒店") {
        Collector exporter(*services_);
        return exporter.run(team(job) + QStringList{"--export-only"}, "job.csv");
    }

    // A query on the job's database.
    PgResult query(const QString& sql) {
        PgConnection db(server_->uri(database_));
        return db.exec(sql);
    }

    static PgServer* server_;
    static FakeMapServices* services_;
    PgPasswordEnv password_{PgServer::password()};
    QString database_;
};

PgServer* TeamEndToEnd::server_ = nullptr;
FakeMapServices* TeamEndToEnd::services_ = nullptr;

TEST_F(TeamEndToEnd, ThreeCollectorsOneKilledMidTaskDeliverWhatOneCollectorWould) {
    const QList<QStringList>& single = reference();
    ASSERT_EQ(single.size(), kCities.size() * kKeywords.size() * (kPerTask - 5) + kKeywords.size() * 5);

    Collector a(*services_), b(*services_), c(*services_);
    QProcess pa, pb, pc;
    c.start(pc, team() + jobArgs());
    Watched wc(pc);
    ASSERT_TRUE(wc.waitFor("created the job")) << wc.text().toStdString();
    a.start(pa, team() + jobArgs());
    b.start(pb, team() + jobArgs());

    // C is killed while it holds a task, once it has delivered work: a task
    // marked, or the first listings of the task in hand.
    const QString cName = QStringLiteral("%1").arg(pc.processId());
    qint64 killedTask = 0;
    QElapsedTimer clock;
    clock.start();
    while (killedTask == 0 && clock.elapsed() < 120000) {
        const PgResult held =
            query(QStringLiteral(
                      "SELECT t.id FROM vantorel_tasks t JOIN vantorel_collectors c ON c.id = t.collector "
                      "WHERE t.state = 'claimed' AND c.name LIKE '%:%1' AND (c.tasks_done > 0 OR EXISTS "
                      "(SELECT 1 FROM vantorel_listings l WHERE l.collector = c.id AND l.city = t.city "
                      "AND l.keyword = t.keyword || ' '))")
                      .arg(cName));
        if (held.rows() > 0)
            killedTask = held.integer(0, 0);
        else
            QThread::msleep(50);
    }
    ASSERT_NE(killedTask, 0) << wc.text().toStdString();
    ::kill(pc.processId(), SIGKILL);
    pc.waitForFinished(10000);

    pa.waitForFinished(300000);
    pb.waitForFinished(300000);
    const CollectorRun ra = a.finished(pa), rb = b.finished(pb);
    EXPECT_EQ(ra.exitCode, 0) << ra.stderrText.toStdString();
    EXPECT_EQ(rb.exitCode, 0) << rb.stderrText.toStdString();

    // The killed task was claimed again after its lease ran out and finished.
    const PgResult task =
        query(QStringLiteral("SELECT state, attempts FROM vantorel_tasks WHERE id = %1").arg(killedTask));
    EXPECT_EQ(task.text(0, 0), "done");
    EXPECT_GE(task.integer(0, 1), 2);
    EXPECT_EQ(query("SELECT count(*) FROM vantorel_tasks WHERE state <> 'done'").integer(0, 0), 0);

    const CollectorRun exported = exportJob();
    ASSERT_EQ(exported.exitCode, 0) << exported.stderrText.toStdString();
    EXPECT_EQ(exported.rows.size(), single.size()) << "no duplicate and no missing listing";
    EXPECT_EQ(listingKeys(exported.rows), listingKeys(single));
    // Each survivor also wrote the job as it stood when it finished.
    EXPECT_EQ(std::max(ra.rows.size(), rb.rows.size()), single.size());
}

TEST_F(TeamEndToEnd, DatabaseRestartAndStopLoseNothingAndAnotherCollectorFinishesTheJob) {
    Collector first(*services_);
    QProcess p;
    first.start(p, team() + jobArgs());
    Watched w(p);
    ASSERT_TRUE(w.waitFor("task ")) << w.text().toStdString();

    // The server goes away in the middle of a task and comes back.
    ASSERT_TRUE(server_->stop()) << server_->error().toStdString();
    ASSERT_TRUE(w.waitForAny({"trying again", "reconnecting"})) << w.text().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(server_->start()) << server_->error().toStdString();
    ASSERT_TRUE(w.waitFor("reconnected to the team database")) << w.text().toStdString();

    // Stopped with SIGTERM in the middle of a later task: the task goes back
    // to the queue and every accepted listing reaches the job first.
    const int tasksBefore = w.count("task ");
    ASSERT_TRUE(w.waitFor(QStringLiteral("task "), 60000));
    while (w.count("task ") == tasksBefore && p.state() == QProcess::Running)
        p.waitForReadyRead(200);
    ::kill(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 130) << w.text().toStdString();
    EXPECT_EQ(query("SELECT count(*) FROM vantorel_tasks WHERE state = 'claimed'").integer(0, 0), 0)
        << "the stopped task was given back";
    const qint64 waiting = query("SELECT count(*) FROM vantorel_tasks WHERE state = 'waiting'").integer(0, 0);
    EXPECT_GT(waiting, 0);
    const qint64 local = RecordStore::count(first.dir() + "/qmr.db");
    EXPECT_EQ(query("SELECT count(*) FROM vantorel_listings").integer(0, 0), local)
        << "every listing accepted before the stop is in the job";

    // --status shows where the job stands.
    Collector watcher(*services_);
    QProcess s;
    watcher.start(s, team() + QStringList{"--status"});
    s.waitForFinished(60000);
    const QString status = QString::fromUtf8(s.readAllStandardError());
    EXPECT_EQ(s.exitCode(), 0) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("%1 waiting").arg(waiting))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("listings: %1").arg(local))) << status.toStdString();
    EXPECT_TRUE(status.contains("left")) << status.toStdString();

    // Another collector finishes the job; nothing is missing or doubled.
    Collector second(*services_);
    const CollectorRun done = second.run(team() + jobArgs(), "job.xlsx");
    EXPECT_EQ(done.exitCode, 0) << done.stderrText.toStdString();
    const CollectorRun exported = exportJob();
    ASSERT_EQ(exported.exitCode, 0) << exported.stderrText.toStdString();
    EXPECT_EQ(listingKeys(exported.rows), listingKeys(reference()));
}

TEST_F(TeamEndToEnd, RecordsAKilledCollectorCouldNotSendAreSentByTheNextStartInItsFolder) {
    Collector c(*services_);
    QProcess p;
    c.start(p, team() + jobArgs());
    Watched w(p);
    ASSERT_TRUE(w.waitFor("task ")) << w.text().toStdString();

    // The database goes away; the collector goes on accepting into its
    // store and is killed before it could send what it accepted since.
    ASSERT_TRUE(server_->stop()) << server_->error().toStdString();
    ASSERT_TRUE(w.waitForAny({"trying again", "reconnecting"})) << w.text().toStdString();
    const QString store = c.dir() + "/qmr.db";
    const qint64 atOutage = RecordStore::count(store);
    QElapsedTimer clock;
    clock.start();
    while (RecordStore::count(store) == atOutage && clock.elapsed() < 60000)
        QThread::msleep(50);
    ::kill(p.processId(), SIGKILL);
    p.waitForFinished(10000);
    const qint64 accepted = RecordStore::count(store);
    ASSERT_GT(accepted, atOutage);
    ASSERT_TRUE(server_->start()) << server_->error().toStdString();
    ASSERT_LT(query("SELECT count(*) FROM vantorel_listings").integer(0, 0), accepted);

    // Started again in the same folder, it sends them first, then finishes
    // the job (the killed task again once its lease has run out).
    const CollectorRun again = c.run(team() + jobArgs());
    EXPECT_EQ(again.exitCode, 0) << again.stderrText.toStdString();
    EXPECT_TRUE(again.stderrText.contains("an earlier collector in this folder had not sent"))
        << again.stderrText.toStdString();
    const CollectorRun exported = exportJob();
    ASSERT_EQ(exported.exitCode, 0) << exported.stderrText.toStdString();
    EXPECT_EQ(listingKeys(exported.rows), listingKeys(reference()));
}

TEST_F(TeamEndToEnd, OtherOptionsBadPasswordsAndAnUnreachableServerAreRefused) {
    services_->setPois("湖州市", "茶馆", {{"茶馆甲", "0572-1", "路", 120, 30}});
    Collector first(*services_);
    const CollectorRun created = first.run(
        team("茶馆") + QStringList{"--provider", "tianditu", "--city", "湖州市", "--keyword", "茶馆"});
    ASSERT_EQ(created.exitCode, 0) << created.stderrText.toStdString();
    EXPECT_EQ(created.rows.size(), 1);

    Collector other(*services_);
    const CollectorRun refused = other.run(
        team("茶馆") + QStringList{"--provider", "tianditu", "--city", "湖州市", "--keyword", "茶楼"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.stderrText.contains("--keyword")) << refused.stderrText.toStdString();
    EXPECT_TRUE(refused.stderrText.contains("茶楼")) << refused.stderrText.toStdString();

    const QString server = QStringLiteral("127.0.0.1:%1/%2").arg(server_->port()).arg(database_);
    {
        PgPasswordEnv wrong("Not-The-Pw-9");
        const CollectorRun r = other.run(team("茶馆") + QStringList{"--status"});
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_TRUE(r.stderrText.contains(server)) << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains("password authentication failed")) << r.stderrText.toStdString();
        EXPECT_FALSE(r.stderrText.contains("Not-The-Pw-9"));
    }
    // The password from a password file instead of the environment.
    {
        QFile pass(other.dir() + "/pgpass");
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                       .arg(server_->port())
                       .arg(PgServer::user(), PgServer::password())
                       .toUtf8());
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", pass.fileName().toUtf8());
        const CollectorRun r = other.run(team("茶馆") + QStringList{"--export-only"}, "tea.csv");
        qunsetenv("PGPASSFILE");
        EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
        EXPECT_EQ(r.rows.size(), 1);
    }
    const CollectorRun unreachable =
        other.run({"--team", "postgresql://teamtest@127.0.0.1:1/nowhere", "--job", "茶馆", "--status"});
    EXPECT_EQ(unreachable.exitCode, 4);
    EXPECT_TRUE(unreachable.stderrText.contains("127.0.0.1:1/nowhere"))
        << unreachable.stderrText.toStdString();
}

} // namespace
} // namespace vantorel::test
