// Figures of real collector runs against the fake map services on 127.0.0.1:
//  - memory: the proportional set size (PSS) of the collector's whole process
//    tree (the collector and every Chromium process), sampled every 250 ms
//    while it collects; the median of the samples ("steady") and the largest;
//  - the time from starting the collector to the service's first request
//    (median of a few runs), for the services asked over HTTP;
//  - stop latency: SIGINT to a collector with about 130 000 waiting tasks,
//    until it has exited (having written its report and output).
//
// Usage: run_bench [--smoke] [provider...|stop]   (stop: the stop latency only)
//   --smoke: one page service and one HTTP service, short samples, a queue of
//   about 13 000 tasks (CI). Providers: tianditu tencent tuba 360 sogou baidu.
#include "bench/BenchSupport.h"
#include "tasks/CityTable.h"
#include "tests/fakes/FakeMapServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace vantorel;
using vantorel::test::FakeMapServices;
using vantorel::test::FakePoi;

namespace {

QString binDir() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath();
}

const QStringList kCities = {"杭州市", "宁波市", "温州市", "嘉兴市", "湖州市", "绍兴市"};
const QStringList kKeywords = {"餐饮", "酒店", "超市"};

// Every city and keyword of the runs has two pages of listings.
void fillDataset(FakeMapServices& services) {
    int n = 0;
    for (const QString& city : kCities)
        for (const QString& keyword : kKeywords) {
            QList<FakePoi> pois;
            for (int i = 0; i < 15; ++i, ++n)
                pois.append({QStringLiteral("%1%2店%3").arg(city, keyword).arg(i),
                             QStringLiteral("0571-%1").arg(88000000 + n), QStringLiteral("路%1号").arg(n),
                             120.1 + n * 0.0001, 30.2 + n * 0.0001});
            services.setPois(city, keyword, pois);
        }
}

// One collector in a scratch folder of its own.
class Run {
public:
    Run(FakeMapServices& services, const QString& provider, const QStringList& extra,
        const QString& tickScale) {
        QDir(dir_.path()).mkpath(QStringLiteral("appdata"));
        QFile::copy(binDir() + QStringLiteral("/jqlite"), dir_.filePath(QStringLiteral("jqlite")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), dir_.filePath(QStringLiteral("appdata")));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir_.path());
        process_.setStandardOutputFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("--provider"),   provider,
                         QStringLiteral("--endpoints"),  services.writeEndpointsFile(dir_.path()),
                         QStringLiteral("--tick-scale"), tickScale,
                         QStringLiteral("--output"),     dir_.filePath(QStringLiteral("out.csv"))};
        args << QStringLiteral("--report") << dir_.filePath(QStringLiteral("report.csv"));
        if (provider == QLatin1String("tencent"))
            args << QStringLiteral("--tencent-key") << FakeMapServices::validTencentKey();
        process_.start(binDir() + QStringLiteral("/vantorel-collect"), args + extra);
        process_.waitForStarted();
    }
    ~Run() {
        // Stopped as a user would, so that Chromium is closed before the
        // folder goes.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(30000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }
    QProcess& process() { return process_; }
    QString output() const { return dir_.filePath(QStringLiteral("out.csv")); }
    QString report() const { return dir_.filePath(QStringLiteral("report.csv")); }

private:
    QTemporaryDir dir_;
    QProcess process_;
};

QStringList cityArgs(const QStringList& cities, const QStringList& keywords) {
    QStringList args;
    for (const QString& c : cities)
        args << QStringLiteral("--city") << c;
    for (const QString& k : keywords)
        args << QStringLiteral("--keyword") << k;
    return args;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Tree PSS while the provider collects: median and largest sample.
void measureMemory(FakeMapServices& services, const QString& provider, int seconds) {
    const int before = int(services.requestLog().size());
    Run run(services, provider, cityArgs(kCities, kKeywords) << QStringLiteral("--no-county-level"),
            QStringLiteral("0.5"));
    const qint64 pid = run.process().processId();
    if (!waitFor([&] { return services.requestLog().size() > before; }, 60000)) {
        std::printf("%-9s no request within 60 s\n", qPrintable(provider));
        return;
    }
    std::vector<double> samples;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000 && run.process().state() == QProcess::Running) {
        QThread::msleep(250);
        samples.push_back(bench::treePssMb(pid));
    }
    const auto tree = bench::processTree(pid);
    std::printf("%-9s tree PSS steady %6.1f MB, largest %6.1f MB (%zu samples, %zu processes, %d requests)\n",
                qPrintable(provider), bench::median(samples),
                samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end()), samples.size(),
                tree.size(), int(services.requestLog().size()) - before);
    std::fflush(stdout);
}

// Start to first request, median of the runs.
void measureFirstRequest(FakeMapServices& services, const QString& provider, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const int before = int(services.requestLog().size());
        QElapsedTimer timer;
        timer.start();
        Run run(services, provider, cityArgs(kCities.mid(0, 1), kKeywords.mid(0, 1)), QStringLiteral("0.02"));
        if (waitFor([&] { return services.requestLog().size() > before; }, 60000))
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        run.process().waitForFinished(60000);
    }
    std::printf("%-9s first request %.0f ms after start (median of %zu runs)\n", qPrintable(provider),
                bench::median(ms), ms.size());
    std::fflush(stdout);
}

// The cities with the most districts, until about `tasks` tasks with 100
// keywords.
QStringList manyDistrictCities(int tasks, int keywords) {
    const QStringList table = cityTableLines(embeddedCityTable(), nullptr);
    std::vector<std::pair<int, QString>> cities;
    for (const QString& line : table) {
        const QString name = line.mid(7);
        // City level: "XXYY00" with YY other than 00.
        if (line.mid(4, 2) == QLatin1String("00") && line.mid(2, 2) != QLatin1String("00") &&
            !extractCityName(name).isEmpty()) {
            const int districts = int(districtsOfCity(extractCityName(name), table, true).size());
            if (districts > 0)
                cities.push_back({districts, name});
        }
    }
    std::sort(cities.begin(), cities.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList chosen;
    int total = 0;
    // Counted by the same rules the collector queues by.
    for (const auto& [districts, name] : cities) {
        if (total >= tasks || chosen.size() >= 100)
            break;
        chosen << name;
        total += districts * keywords;
    }
    return chosen;
}

// SIGINT to a Tencent run with a large queue, until it has exited.
void measureStop(FakeMapServices& services, int tasks) {
    QStringList keywords;
    for (int i = 0; i < 100; ++i)
        keywords << QStringLiteral("关键词%1").arg(i);
    const QStringList cities = manyDistrictCities(tasks, int(keywords.size()));
    const QStringList table = cityTableLines(embeddedCityTable(), nullptr);
    qint64 queued = 0;
    for (const QString& city : cities)
        queued += districtsOfCity(extractCityName(city), table, true).size() * keywords.size();
    const int before = int(services.requestLog().size());
    Run run(services, QStringLiteral("tencent"),
            cityArgs(cities, keywords) << QStringLiteral("--county-level"), QStringLiteral("1"));
    if (!waitFor([&] { return services.requestLog().size() > before; }, 120000)) {
        std::printf("stop: the run never asked the service: %s\n",
                    run.process().readAllStandardError().left(400).constData());
        return;
    }
    QThread::msleep(1000);
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(run.process().processId()), SIGINT);
    run.process().waitForFinished(600000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile report(run.report());
    report.open(QIODevice::ReadOnly);
    const qsizetype notStarted = report.readAll().count("not started");
    std::printf("stop: SIGINT with %lld tasks queued (%d cities x %d keywords, districts): exited %d after "
                "%.2f s (goal < 3 s); output %s, %lld tasks reported \"not started\"\n",
                static_cast<long long>(queued), int(cities.size()), int(keywords.size()),
                run.process().exitCode(), seconds, QFile::exists(run.output()) ? "written" : "MISSING",
                static_cast<long long>(notStarted));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smokeRun(argc, argv);
    QStringList providers;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            providers << QString::fromLocal8Bit(argv[i]);
    FakeMapServices services;
    fillDataset(services);

    // "stop" alone: only the stop latency.
    if (providers == QStringList{QStringLiteral("stop")})
        providers.clear();
    else if (providers.isEmpty())
        providers = smoke ? QStringList{"tianditu", "tuba"}
                          : QStringList{"tianditu", "tencent", "tuba", "360", "sogou", "baidu"};
    std::printf("goals: page services <= 250 MB tree PSS steady; HTTP services <= 40 MB and first request < "
                "300 ms\n");
    for (const QString& p : providers)
        if (p == QLatin1String("tianditu") || p == QLatin1String("tencent"))
            measureFirstRequest(services, p, smoke ? 1 : 5);
    for (const QString& p : providers)
        measureMemory(services, p, smoke ? 3 : 20);
    measureStop(services, smoke ? 13000 : 130000);
    return 0;
}
