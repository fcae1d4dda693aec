// Export figures: the time and peak resident memory of writing every stored
// record to CSV, Excel, vCard, GeoJSON and KML, at 100 000, 300 000 and
// 1 000 000 records. Each export runs in a fresh child process (this program
// started again with --child), so its peak memory is its own.
//
// Wall time depends on what else the machine runs; the CPU time the export
// took is printed beside it.
//
// Usage: export_bench [--smoke] [records...]   (--smoke: 20 000 records only,
//        for CI; records: sizes instead of 100 000, 300 000 and 1 000 000)
//        export_bench --child FORMAT STORE OUTPUT   (one export; prints
//        "seconds peak-MB count cpu-seconds")
#include "bench/BenchSupport.h"
#include "export/Exporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace vantorel;

namespace {

struct Format {
    ExportFormat format;
    const char* suffix;
};
const Format kFormats[] = {{ExportFormat::Csv, "csv"},
                           {ExportFormat::Xlsx, "xlsx"},
                           {ExportFormat::Vcf, "vcf"},
                           {ExportFormat::GeoJson, "geojson"},
                           {ExportFormat::Kml, "kml"}};

int child(const QString& suffix, const QString& store, const QString& output) {
    ExportFormat format = ExportFormat::Csv;
    if (!exportFormatForFile(QStringLiteral("x.") + suffix, &format))
        return 2;
    QElapsedTimer timer;
    timer.start();
    const ExportResult result = exportRecords(format, store, output);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result.ok()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.message));
        return 1;
    }
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.3f %.1f %lld %.3f\n", seconds, bench::peakRssMb(), static_cast<long long>(result.count),
                cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4]);

    const bool smoke = bench::smokeRun(argc, argv);
    std::vector<qint64> sizes =
        smoke ? std::vector<qint64>{20000} : std::vector<qint64>{100000, 300000, 1000000};
    // Sizes given on the command line replace the default ones.
    std::vector<qint64> given;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            given.push_back(QByteArray(argv[i]).toLongLong());
    if (!given.empty())
        sizes = given;
    QTemporaryDir dir;
    int status = 0;
    std::printf("export: seconds and peak RSS of the exporting process (goal at 1M: xlsx < 15 s, "
                "every format < 50 MB)\n");
    for (qint64 n : sizes) {
        const QString store = dir.filePath(QStringLiteral("qmr-%1.db").arg(n));
        bench::fillStore(store, n);
        for (const Format& f : kFormats) {
            const QString output = dir.filePath(QStringLiteral("out.") + QLatin1String(f.suffix));
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--child"), QLatin1String(f.suffix), store, output});
            process.waitForFinished(-1);
            const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
            if (process.exitCode() != 0 || figures.size() != 4) {
                std::printf("%8lld records  %-8s failed: %s\n", static_cast<long long>(n), f.suffix,
                            process.readAllStandardError().constData());
                status = 1;
                continue;
            }
            std::printf("%8lld records  %-8s %7.2f s (CPU %6.2f s)  peak %6.1f MB  (%s rows, file %.1f MB)\n",
                        static_cast<long long>(n), f.suffix, figures[0].toDouble(), figures[3].toDouble(),
                        figures[1].toDouble(), figures[2].constData(),
                        double(QFileInfo(output).size()) / 1048576.0);
            std::fflush(stdout);
            QFile::remove(output);
        }
        QFile::remove(store);
    }
    return status;
}
