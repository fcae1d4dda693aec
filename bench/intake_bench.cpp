// Record intake figures: records per second through intake (normalisation,
// filters, hash de-duplication, the store insert and the grid with its
// 5000-row bound) at 5 000 and 100 000 accepted records, the rate of
// duplicates rejected against 100 000 remembered records, and the heap held
// per grid row and per remembered record.
//
// Usage: intake_bench [--smoke]   (--smoke: 20 000 records instead of 100 000)
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "tasks/DBconn.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>

using namespace vantorel;
using Clock = std::chrono::steady_clock;

namespace {

class Inputs : public IntakeInputs {
public:
    bool noLandline() const override { return false; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return false; }
};

// Returns the heap bytes in allocated chunks, as glibc's mallinfo2 reports them; each memory
// figure below is the difference between two readings, so memory freed in between lowers it.
size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Each index i in [from, to) gives a record that differs in title, phone, address and URL, so
// feeding a range a second time yields only duplicates. For example, i = 42 gives the phone text
// "电话：0571-80000042,13000000042"; the landline part wraps at 10 000 000.
void feed(RecordIntake& intake, int from, int to) {
    for (int i = from; i < to; ++i) {
        const QString n = QString::number(i);
        intake.addRowToTable(QStringLiteral("老王面馆第") + n + QStringLiteral("分店"),
                             QStringLiteral("电话：0571-8%1,13%2")
                                 .arg(i % 10000000, 7, 10, QLatin1Char('0'))
                                 .arg(i, 9, 10, QLatin1Char('0')),
                             QStringLiteral("浙江省杭州市西湖区文三路") + n + QStringLiteral("号"),
                             QStringLiteral("杭州市"), QStringLiteral("餐饮 "), QStringLiteral("120.15"),
                             QStringLiteral("30.28"), QStringLiteral("https://example.com/poi/") + n);
    }
}

// Accepts `count` new records through intake with a store and prints the rate.
void throughput(int count, bool withStore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qmr.db"));
    // initDB prepares the database file before RecordStore opens it; the DBconn object is a
    // temporary and is destroyed at the end of this statement.
    DBconn(path).initDB();
    // With withStore false, intake gets a null store pointer, so the rate covers intake without
    // the store insert.
    std::unique_ptr<RecordStore> store = withStore ? std::make_unique<RecordStore>(path) : nullptr;
    ResultModel model;
    Inputs inputs;
    RecordIntake intake(model, inputs, store.get());
    intake.setRun({3, false, QStringLiteral("百度"), {QStringLiteral("不会出现")}, {QStringLiteral("不会出现")}});
    const auto t0 = Clock::now();
    feed(intake, 0, count);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("intake %-8s %7d accepted: %9.0f records/s (%.2f us each), label %s, grid rows %d\n",
                withStore ? "store" : "no-store", count, count / s, s * 1e6 / count,
                qPrintable(intake.resultNumText()), model.gridRowCount());
    if (count >= 5000) {
        // Every record again: all are duplicates, rejected by the index.
        const int again = count;
        const auto t1 = Clock::now();
        feed(intake, 0, again);
        // The rate is duplicates rejected per second, with `count` records already remembered from
        // the first pass.
        const double d = std::chrono::duration<double>(Clock::now() - t1).count();
        std::printf("intake %-8s %7d duplicates against %d remembered: %9.0f records/s\n",
                    withStore ? "store" : "no-store", again, count, again / d);
    }
}

void memory(int count) {
    Inputs inputs;
    {
        // The heap is read before the model and intake exist, so the difference also includes
        // their own allocations, not only the rows.
        const size_t before = heapInUse();
        ResultModel model;
        RecordIntake intake(model, inputs, nullptr);
        intake.setRun({3, false, QStringLiteral("百度"), {}, {}});
        // The records fed here stay below the grid bound, so every accepted record is still held
        // as a grid row.
        feed(intake, 0, ResultModel::kMaxGridRows - 1);
        const size_t after = heapInUse();
        std::printf("memory: %d grid rows (with their de-duplication keys): %.0f bytes per row\n",
                    model.gridRowCount() - 1, double(after - before) / (model.gridRowCount() - 1));
    }
    {
        // Here `count` records go past the grid bound, so the per-record figure spreads the
        // bounded grid's cost together with the remembered records over every accepted one.
        const size_t before = heapInUse();
        ResultModel model;
        RecordIntake intake(model, inputs, nullptr);
        intake.setRun({3, false, QStringLiteral("百度"), {}, {}});
        feed(intake, 0, count);
        const size_t after = heapInUse();
        std::printf("memory: %d accepted records (grid bounded at %d rows): %.0f bytes per record\n", count,
                    model.gridRowCount() - 1, double(after - before) / count);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Only an exact "--smoke" as the first argument counts; any other argument is ignored.
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int big = smoke ? 20000 : 100000;
    // The 5 000 runs stay within the 5000-row grid bound, while the big runs go past it, and each
    // size runs with and without the store.
    throughput(5000, true);
    throughput(big, true);
    throughput(5000, false);
    throughput(big, false);
    memory(big);
    return 0;
}
