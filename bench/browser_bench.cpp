// Browser runtime figures: how long start() holds the caller, the time until
// both pages are ready, the round trip of one injected script that calls
// back through `app`, and how many `app` calls per second a page can send
// (as a provider script reporting listings does).
//
// Usage: browser_bench [--smoke]   (--smoke: fewer calls, for CI)
// Runs in a scratch folder so the profile does not land in the caller's.
#include "browser/ChromiumRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vantorel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());

    QElapsedTimer timer;
    timer.start();
    QString error;
    auto runtime = ChromiumRuntime::start({}, &error);
    const qint64 startMs = timer.elapsed();
    if (!runtime || !runtime->waitUntilReady(60000, &error)) {
        std::fprintf(stderr, "browser_bench: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 readyMs = timer.elapsed();
    std::printf("start() returned after      %6lld ms\n", static_cast<long long>(startMs));
    std::printf("both browsers ready after   %6lld ms\n", static_cast<long long>(readyMs));

    Browser& page = runtime->primary();
    int received = 0;
    QObject::connect(&page, &Browser::processMessage,
                     [&](const QString&, const QStringList&) { ++received; });
    auto waitFor = [&](int count) {
        QElapsedTimer guard;
        guard.start();
        while (received < count && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return received >= count;
    };

    const int rounds = smoke ? 50 : 1000;
    std::vector<double> trips;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        page.runScript(QStringLiteral("app.updateStep('%1')").arg(i));
        if (!waitFor(received + 1))
            return 1;
        trips.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(trips.begin(), trips.end());
    std::printf("script -> app call round trip: median %.2f ms, p90 %.2f ms (%d rounds)\n",
                trips[trips.size() / 2], trips[trips.size() * 9 / 10], rounds);

    const int calls = smoke ? 2000 : 20000;
    const int before = received;
    QElapsedTimer t;
    t.start();
    page.runScript(QStringLiteral("for (var i = 0; i < %1; i++) app.setDataRow('店' + i, '0571-8888' + i, "
                                  "'路' + i, 'http://x/' + i, '120.1', '30.2');")
                       .arg(calls));
    if (!waitFor(before + calls))
        return 1;
    std::printf("app calls from one page: %d in %lld ms = %.0f calls/s\n", calls,
                static_cast<long long>(t.elapsed()), calls * 1000.0 / std::max<qint64>(1, t.elapsed()));
    return 0;
}
