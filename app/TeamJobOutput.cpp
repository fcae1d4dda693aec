// What team mode prints and writes about a whole job: --status and the
// job's export.
#include "app/TeamJobOutput.h"

#include "app/Collector.h"
#include "app/CollectorOptions.h"
#include "export/Exporter.h"

#include <cstdio>

namespace vantorel {

namespace {
// Writes one UTF-8 line to standard error and flushes at once. All job output, not only errors,
// goes through it.
void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

void printTeamStatus(const TeamJob& job, const TeamStatus& s, int leaseSeconds) {
    // The total is the sum of the four states. For example, 5 waiting, 2 claimed, 1 expired and 12
    // done give 20 tasks.
    const qint64 total = s.waiting + s.claimed + s.expired + s.done;
    printError(
        QStringLiteral("job %1: %2 tasks: %3 done, %4 being worked on, %5 waiting, %6 with an expired lease")
            .arg(job.name())
            .arg(total)
            .arg(s.done)
            .arg(s.claimed)
            .arg(s.waiting)
            .arg(s.expired));
    QStringList outcomes;
    for (const auto& o : s.outcomes)
        outcomes << QStringLiteral("%1 %2").arg(o.second).arg(o.first);
    if (!outcomes.isEmpty())
        printError(QStringLiteral("done tasks: ") + outcomes.join(QStringLiteral(", ")));
    printError(QStringLiteral("listings: %1").arg(s.listings));
    // A collector renews every third of its lease; three leases without a
    // word and it is taken for dead (killed, or cut off).
    const auto silent = [&](const TeamStatus::Collector& c) {
        // With a 60-second lease, a collector that has not ended turns silent once its last
        // heartbeat is more than 180 s old. An ended collector is never silent.
        return !c.ended && c.heartbeatAgeSeconds > 3 * qint64(leaseSeconds);
    };
    int active = 0;
    for (const TeamStatus::Collector& c : s.collectors)
        active += c.ended || silent(c) ? 0 : 1;
    printError(QStringLiteral("collectors: %1 active").arg(active));
    for (const TeamStatus::Collector& c : s.collectors)
        printError(QStringLiteral("  %1: %2, last heartbeat %3 s ago, %4 tasks, %5 listings sent%6")
                       .arg(c.name, c.ended     ? QStringLiteral("left")
                                    : silent(c) ? QStringLiteral("silent")
                                                : QStringLiteral("active"))
                       .arg(c.heartbeatAgeSeconds)
                       .arg(c.tasksDone)
                       .arg(c.listingsSent)
                       .arg(c.task.isEmpty() ? QString() : QStringLiteral(", working on ") + c.task));
}

int exportTeamJob(PgConnection& db, const TeamJob& job, const CollectorOptions& options) {
    // Csv is only the starting value. The return value of exportFormatForFile is ignored because
    // the suffix was already checked.
    ExportFormat format = ExportFormat::Csv; // the options have accepted the suffix
    exportFormatForFile(options.output, &format);
    ExportOptions exportOptions;
    exportOptions.wgs84Columns = options.wgs84;
    // A job with no listings still produces a file.
    exportOptions.writeWhenEmpty = true;
    // Listings are handed to the exporter one at a time through forEachListing, not gathered
    // first.
    const ExportResult result = exportRecords(
        format, [&](const std::function<void(const StoredRecord&)>& visit) { job.forEachListing(db, visit); },
        options.output, exportOptions);
    // Only a Failed status counts as failure; any other status prints the count and any records
    // left out without coordinates.
    if (result.status == ExportResult::Status::Failed) {
        printError(QStringLiteral("vantorel-collect: export of the job %1 failed: %2")
                       .arg(job.name(), result.message));
        return kCollectFailed;
    }
    printError(QStringLiteral("wrote %1 listings of the job %2 to %3")
                   .arg(result.count)
                   .arg(job.name(), options.output) +
               (result.skipped ? QStringLiteral(" (%1 without coordinates left out)").arg(result.skipped)
                               : QString()));
    return kCollectOk;
}

} // namespace vantorel
