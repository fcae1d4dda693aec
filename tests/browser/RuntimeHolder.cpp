// Starts the browser runtime in the working directory and reports "ready
// <chromium pid>" on standard output. With "hold" it then waits to be killed;
// with "exit" it ends normally at once. Used by the lifetime test.
#include "browser/ChromiumRuntime.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    auto runtime = vantorel::ChromiumRuntime::start({}, &error);
    if (!runtime || !runtime->waitUntilReady(60000, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("ready %lld\n", static_cast<long long>(runtime->processId()));
    std::fflush(stdout);
    if (app.arguments().value(1) == QLatin1String("hold"))
        return app.exec();
    return 0;
}
