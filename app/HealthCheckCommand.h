// vantorel-collect --check: the health check on the command line. Prints one
// line per service, "service<TAB>verdict<TAB>detail<TAB>seconds", on standard
// output as each probe ends, and exits 0 when every service is ok or has no
// results, 6 otherwise (2 for bad arguments, 3 when the browser cannot start).
#pragma once

#include <QStringList>

namespace vantorel {

// Whether the command line asks for the health check.
bool isHealthCheckCommand(const QStringList& arguments);

// Runs the check (arguments include the program name). Needs a QApplication.
int runHealthCheckCommand(const QStringList& arguments);

} // namespace vantorel
