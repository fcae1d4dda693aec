// Window figures with many stored records: the time from building the window
// (store, intake, run control, the main window, as the program does) to its
// first paint, and to the moment the grid's most recent rows and the count
// have arrived; the memory the window holds then, per stored record; and the
// de-duplication index alone, per record. "now" reads the store before the
// window shows (as the program did before), "background" on a thread of its
// own while the window is already up (as the program does).
//
// Usage: window_bench [--smoke]   (--smoke: 0 and 20 000 records, for CI)
#include "app/Assembly.h"
#include "app/BrowserHost.h"
#include "app/MainWindow.h"
#include "bench/BenchSupport.h"
#include "results/ResultModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

using namespace vantorel;

namespace {

// Heap in use, large blocks (which malloc takes from mmap) included.
double heapMb() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

void measure(const QString& storePath, qint64 records, RecordIntake::Loading loading,
             const QString& appData) {
    malloc_trim(0);
    const double heapBefore = heapMb();
    QElapsedTimer timer;
    timer.start();
    DBconn store(storePath);
    ResultModel model;
    TForm1 window(&model);
    BrowserHost browsers;
    Assembly parts(browsers, store, window, window, model, appData, true, loading);
    window.setIntake(&parts.intake());
    window.setRunControl(&parts.control());
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    const double visibleS = double(timer.nsecsElapsed()) / 1e9;
    if (parts.intake().isLoading()) {
        QSignalSpy loaded(&parts.intake(), &RecordIntake::loaded);
        loaded.wait(600000);
    }
    const double loadedS = double(timer.nsecsElapsed()) / 1e9;
    const double heldMb = heapMb() - heapBefore;
    std::printf(
        "%8lld records  %-10s visible after %6.3f s, rows and count after %6.3f s (count %s), heap held "
        "%6.1f MB = %5.0f bytes/record, Chromium %s\n",
        static_cast<long long>(records), loading == RecordIntake::Loading::Now ? "now" : "background",
        visibleS, loadedS, qPrintable(parts.intake().resultNumText()), heldMb,
        records ? heldMb * 1048576.0 / double(records) : 0.0,
        browsers.isRunning() ? "running" : "not started");
    std::fflush(stdout);
}

void dedupAlone(const QString& storePath, qint64 records) {
    QList<StoredRecord> all;
    all.reserve(records);
    QElapsedTimer timer;
    timer.start();
    RecordStore::forEachRecord(storePath, [&](const StoredRecord& r) { all << r; });
    const double readS = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    DedupIndex index;
    for (const StoredRecord& r : all)
        index.add(r.title, r.address, r.mobile, r.phone);
    const double indexS = double(timer.nsecsElapsed()) / 1e9;
    std::printf(
        "%8lld records  de-duplication index %.1f MB = %.0f bytes/record (goal < 100); reading the store "
        "%.2f s, building the index %.2f s\n",
        static_cast<long long>(records), double(index.memoryBytes()) / 1048576.0,
        records ? double(index.memoryBytes()) / double(records) : 0.0, readS, indexS);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = bench::smokeRun(argc, argv);
    const std::vector<qint64> sizes =
        smoke ? std::vector<qint64>{0, 20000} : std::vector<qint64>{0, 100000, 1000000};
    QTemporaryDir dir;
    std::printf("window: goal visible < 1.5 s with 1M stored records, Chromium not started\n");
    for (qint64 n : sizes) {
        const QString path = dir.filePath(QStringLiteral("qmr-%1.db").arg(n));
        bench::fillStore(path, n);
        for (auto loading : {RecordIntake::Loading::Now, RecordIntake::Loading::InBackground})
            measure(path, n, loading, dir.path());
        if (n > 0)
            dedupAlone(path, n);
        QFile::remove(path);
    }
    return 0;
}
