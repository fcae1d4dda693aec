// Task queue figures: the time to queue 300 000 task strings, and the median
// latency of one claim (each with its own connection) at the head of a queue
// of 1 000 and of 300 000 waiting tasks.
//
// Usage: store_bench [--smoke]   (--smoke: smaller queues, for CI)
#include "tasks/DBconn.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vantorel;
using Clock = std::chrono::steady_clock;

namespace {

QStringList makeTasks(int n) {
    QStringList tasks;
    tasks.reserve(n);
    for (int i = 0; i < n; ++i)
        tasks << QStringLiteral("浙江省 杭州市@@@区%1@@@餐饮%2").arg(i % 13).arg(i);
    return tasks;
}

double medianClaimMs(DBconn& store, int claims) {
    std::vector<double> ms;
    for (int i = 0; i < claims; ++i) {
        const auto t0 = Clock::now();
        const auto task = store.peekKeywordWithRetry();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!task)
            break;
    }
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int big = smoke ? 30000 : 300000;
    QTemporaryDir dir;

    DBconn store(dir.filePath("qmr.db"));
    store.initDB();
    const QStringList tasks = makeTasks(big);
    const auto t0 = Clock::now();
    store.addKeyword(3, tasks);
    const double queueS = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("queue %d tasks (addKeyword): %.3f s\n", big, queueS);

    const double claimBig = medianClaimMs(store, 200);

    DBconn small(dir.filePath("small.db"));
    small.initDB();
    small.addKeyword(3, makeTasks(1000));
    const double claimSmall = medianClaimMs(small, 200);

    std::printf("median claim at head of %d waiting tasks: %.3f ms\n", 1000, claimSmall);
    std::printf("median claim at head of %d waiting tasks: %.3f ms\n", big, claimBig);
    std::printf("ratio large/small: %.2f\n", claimSmall > 0 ? claimBig / claimSmall : 0.0);
    return 0;
}
