// The command-line collector: one collection run without a window, on the
// same engine, browsers and store as the program. Arguments name the
// provider, cities, keywords, filters and the output file; progress goes to
// standard error; the exit code says how the run ended.
#pragma once

#include <QStringList>

namespace vantorel {

// Exit codes of vantorel-collect.
enum CollectorExit : int {
    kCollectOk = 0,           // the run ended by itself (and the file was written)
    kCollectBadArguments = 2, // usage printed
    kCollectNoBrowser = 3,    // the browser runtime could not start
    kCollectFailed = 4,       // store, city table or export failure
    kCollectNoAnswer = 5,     // tasks failed: refused, unanswered or given up (the summary says how many and why)
    kCollectStoppedEarly = 6, // the service refused or changed: the run stopped by itself (also: --check found a
                              // service not ok)
    kCollectInterrupted = 130, // stopped by SIGINT or SIGTERM (what it had was written)
};

// Runs the collector with the process's arguments (arguments() includes the
// program name). Needs a QApplication. Returns the exit code.
int runCollector(const QStringList& arguments);

} // namespace vantorel
