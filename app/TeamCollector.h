// The collector in team mode (--team URI --job NAME): collects its share of
// a job shared through a PostgreSQL database, prints the job's progress
// (--status), or exports the whole job (--export-only). The exit statuses
// are the collector's own (Collector.h); a database that cannot be reached
// or used is 4, a job whose options differ from this collector's is 2.
#pragma once

namespace vantorel {

struct CollectorOptions;

// Runs team mode with parsed options (options.team.active()). Needs a
// QApplication; main thread. Returns the exit code.
int runTeamCollector(CollectorOptions options);

} // namespace vantorel
