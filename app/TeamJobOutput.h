// What team mode prints and writes about a whole job: its progress for
// --status and its export for --export-only (or a collecting member's
// --output). Both go to standard error / the file only; main thread.
#pragma once

#include "team/TeamJob.h"

namespace vantorel {

struct CollectorOptions;

// Prints the tasks by state and outcome, the listings and the collectors
// with their heartbeats. A collector silent for three leases is shown as
// silent rather than active.
void printTeamStatus(const TeamJob& job, const TeamStatus& status, int leaseSeconds);

// Writes every listing of the job to options.output in the format its
// suffix names, streamed from the database (bounded memory). Returns the
// collector's exit code: 0, or 4 with the reason printed.
int exportTeamJob(PgConnection& db, const TeamJob& job, const CollectorOptions& options);

} // namespace vantorel
