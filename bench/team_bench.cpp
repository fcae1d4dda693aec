// Team mode figures against a real PostgreSQL server (started here, as the
// tests do): queueing a nation-sized job, the claim's latency with eight
// concurrent claimers, listings inserted per second in batches, and tasks
// per second with 1, 2 and 4 real collectors against the fake Tianditu
// service (each collector with its own headless browser, so the machine's
// cores bound the last figure). --smoke: small sizes (CI).
#include "team/Pg.h"
#include "team/TeamJob.h"
#include "tests/fakes/FakeMapServices.h"
#include "tests/team/PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace vantorel;

namespace {

// Flushes after every line so each figure shows up as soon as it is measured, even when stdout is
// a pipe and a later phase runs for minutes or fails.
void print(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Each task is three strings: a city numbered i/100, a district numbered i%100, and the keyword.
// Task 250 gives 城市2 and 区县50, so 300 000 tasks spread over 3 000 cities of 100 districts each.
TeamJob::Definition definition(const QString& name, int tasks) {
    TeamJob::Definition d;
    d.name = name;
    d.options = QJsonObject{{"provider", "tianditu"}, {"bench", name}};
    d.tasks.reserve(tasks);
    for (int i = 0; i < tasks; ++i)
        d.tasks.append(
            {QStringLiteral("城市%1").arg(i / 100), QStringLiteral("区县%1").arg(i % 100), "餐饮"});
    return d;
}

// Takes the samples by value, so sorting leaves the caller's vector untouched. An empty list gives
// 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is p times (n-1), truncated. For example, 0.95 of 800 samples gives 0.95 × 799 =
    // 759.05, so index 759.
    return v[size_t(p * double(v.size() - 1))];
}

// N collectors on one job of the given cities; tasks per second between the
// first and the last task's end, as the database recorded them.
void collectors(test::PgServer& server, test::FakeMapServices& services, const QString& database, int n,
                const QStringList& cities) {
    // Holds the endpoints file and one folder per collector. It is removed when the function
    // returns, after the waits below.
    QTemporaryDir dir;
    const QString endpoints = services.writeEndpointsFile(dir.path());
    std::vector<std::unique_ptr<QProcess>> processes;
    // The name depends on n, so each call makes a new job in the same database, and the count
    // query sees only that call's tasks.
    const QString job = QStringLiteral("bench-%1").arg(n);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < n; ++i) {
        const QString folder = dir.filePath(QStringLiteral("c%1").arg(i));
        // Each collector gets its own working folder and APPDATA, so files written by one
        // collector do not collide with another's.
        QDir().mkpath(folder + QStringLiteral("/appdata"));
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), folder + QStringLiteral("/appdata"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {"--team",       server.uri(database),
                            "--job",        job,
                            "--provider",   "tianditu",
                            "--keyword",    "餐饮",
                            "--endpoints",  endpoints,
                            "--tick-scale", "0.02"};
        // Every collector is given every city. The collectors share one job rather than each
        // taking a slice.
        for (const QString& c : cities)
            args << "--city" << c;
        // This replaces the mode set above. With merged output, the first collector's stdout or
        // stderr ends the wait below, and readAll gets both streams when a collector fails.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(VANTOREL_COLLECTOR), args);
        processes.push_back(std::move(p));
        // The first one creates the job; the others join it.
        if (i == 0)
            processes[0]->waitForReadyRead(60000);
    }
    bool allOk = true;
    for (auto& p : processes) {
        // Each collector gets up to ten minutes. A crash, or any nonzero exit code, clears allOk.
        p->waitForFinished(600000);
        allOk &= p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        if (p->exitCode() != 0)
            std::fprintf(stderr, "%s\n", p->readAll().constData());
    }
    PgConnection db(server.uri(database));
    // The rate comes from the database's own end times, so browser start-up and process launch are
    // left out. Only tasks in state 'done' of this job are counted.
    const PgResult r =
        db.exec(QStringLiteral(
                    "SELECT count(*), extract(epoch FROM max(t.ended) - min(t.ended)) FROM vantorel_tasks t "
                    "JOIN vantorel_jobs j ON j.id = t.job WHERE j.name = $1 AND t.state = 'done'"),
                {job});
    const qint64 done = r.integer(0, 0);
    // The extract result is read as text. With no done task, max minus min is NULL, and the empty
    // text becomes 0.
    const double span = r.text(0, 1).toDouble();
    // The rate is done-1 over the span, because n task ends leave n-1 gaps. For example, 24 ends
    // spread over 11.5 s give 2.0 tasks/s. A single done task makes the span 0, so 0.0 is printed.
    print(
        QStringLiteral("collectors %1: %2 of %3 tasks done%4, %5 tasks/s (between first and last task end), "
                       "wall time %6 s with browser start-up")
            .arg(n)
            .arg(done)
            .arg(cities.size())
            .arg(allOk ? QString() : QStringLiteral(" (a collector failed)"))
            .arg(span > 0 ? double(done - 1) / span : 0.0, 0, 'f', 1)
            .arg(double(wall.elapsed()) / 1000.0, 0, 'f', 1));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --smoke is accepted anywhere on the command line, not only as the first argument.
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int taskCount = smoke ? 20000 : 300000;
    const int claimsPerThread = smoke ? 100 : 1000;
    const int listingCount = smoke ? 10000 : 200000;

    test::PgServer server;
    // Without a running server nothing can be measured, so the program exits with 1 before
    // creating any database.
    if (!server.ok()) {
        std::fprintf(stderr, "team_bench: %s\n", server.error().toUtf8().constData());
        return 1;
    }
    test::PgPasswordEnv password(test::PgServer::password());
    server.createDatabase(QStringLiteral("bench"));
    // Any exception from the database phases prints its message and exits with 1. The collector
    // phase further down lies outside this try.
    try {
        PgConnection db(server.uri(QStringLiteral("bench")));
        prepareTeamSchema(db);

        QElapsedTimer clock;
        clock.start();
        // The time covers creating the job together with every one of its tasks in a single
        // createOrJoin call.
        const TeamJob job = TeamJob::createOrJoin(db, definition(QStringLiteral("nation"), taskCount));
        print(QStringLiteral("queue %1 tasks: %2 ms").arg(taskCount).arg(clock.elapsed()));

        // Eight claimers, each claiming and finishing as fast as it can.
        std::vector<std::vector<double>> latencies(8);
        std::vector<std::thread> threads;
        clock.restart();
        for (int t = 0; t < 8; ++t) {
            // Each thread opens its own connection and writes only its own slot in latencies, so
            // no container is written from two threads.
            threads.emplace_back([&, t] {
                PgConnection own(server.uri(QStringLiteral("bench")));
                const qint64 collector = job.registerCollector(own, QStringLiteral("bench%1").arg(t));
                for (int i = 0; i < claimsPerThread; ++i) {
                    QElapsedTimer one;
                    one.start();
                    const std::optional<TeamTask> task = job.claim(own, collector, 60);
                    // Only the claim is timed. The finish that follows counts toward the total
                    // elapsed time printed, but not toward the latency samples.
                    latencies[size_t(t)].push_back(double(one.nsecsElapsed()) / 1e6);
                    // A thread stops early once a claim finds nothing left to take.
                    if (!task)
                        break;
                    TeamJob::finish(own, task->id, collector, QStringLiteral("finished"), {});
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        // The samples of all eight threads are merged, so the percentiles describe every claim,
        // not one thread's.
        std::vector<double> all;
        for (const auto& l : latencies)
            all.insert(all.end(), l.begin(), l.end());
        print(QStringLiteral(
                  "claim with 8 concurrent claimers over %1 waiting tasks: median %2 ms, 95th percentile "
                  "%3 ms (%4 claims and finishes in %5 ms)")
                  .arg(taskCount)
                  .arg(percentile(all, 0.5), 0, 'f', 2)
                  .arg(percentile(all, 0.95), 0, 'f', 2)
                  .arg(all.size())
                  .arg(clock.elapsed()));

        // Listings in batches of 500, as a collector sends them.
        const qint64 collector = job.registerCollector(db, QStringLiteral("inserter"));
        clock.restart();
        // Both listing counts, 10 000 and 200 000, are multiples of 500, so every batch, the last
        // included, holds exactly 500.
        for (int sent = 0; sent < listingCount; sent += 500) {
            QList<StoredRecord> batch;
            for (int i = sent; i < sent + 500; ++i) {
                StoredRecord r;
                r.createTime = QStringLiteral("2026-01-01 10:00:00");
                r.title = QStringLiteral("测试店铺%1").arg(i);
                // 138 followed by i zero-padded to eight digits. For example, i = 42 gives
                // 13800000042, so every listing's mobile differs.
                r.mobile = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
                r.address = QStringLiteral("某某路%1号").arg(i);
                r.city = QStringLiteral("杭州市");
                r.keyword = QStringLiteral("餐饮 ");
                r.dataSource = QStringLiteral("天地图");
                r.x = QStringLiteral("120.1");
                r.y = QStringLiteral("30.2");
                batch.append(r);
            }
            job.insertListings(db, collector, batch);
        }
        const double seconds = double(clock.elapsed()) / 1000.0;
        print(QStringLiteral("insert %1 listings in batches of 500: %2 listings/s")
                  .arg(listingCount)
                  .arg(double(listingCount) / std::max(seconds, 0.001), 0, 'f', 0));
        clock.restart();
        qint64 streamed = 0;
        // Counts what forEachListing hands back, so the printed number also shows how many of the
        // inserted listings came back.
        job.forEachListing(db, [&](const StoredRecord&) { ++streamed; });
        print(QStringLiteral("stream %1 listings back: %2 ms").arg(streamed).arg(clock.elapsed()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "team_bench: %s\n", e.what());
        return 1;
    }

    // Real collectors against a fake service that answers after 100 ms, a
    // page per task.
    test::FakeMapServices services;
    services.setLatencyMs(100);
    QStringList cities;
    // One city per task, 6 or 24 of them, each with 20 points of interest.
    const int collectorTasks = smoke ? 6 : 24;
    for (int i = 0; i < collectorTasks; ++i) {
        const QString city = QStringLiteral("城市%1").arg(i);
        cities << city;
        QList<test::FakePoi> pois;
        for (int k = 0; k < 20; ++k)
            pois.append({QStringLiteral("店%1-%2").arg(i).arg(k),
                         QStringLiteral("1390000%1").arg(i * 100 + k, 4, 10, QLatin1Char('0')),
                         QStringLiteral("路"), 120, 30});
        services.setPois(city, QStringLiteral("餐饮"), pois);
    }
    // A database apart from "bench", so the collector jobs never share tables with the claim and
    // listing figures.
    server.createDatabase(QStringLiteral("collect"));
    // The runs happen one after another against the same fake service, each under its own job
    // name.
    for (int n : smoke ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 4})
        collectors(server, services, QStringLiteral("collect"), n, cities);
    return 0;
}
