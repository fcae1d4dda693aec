#include "app/Collector.h"

#include <QApplication>

int main(int argc, char** argv) {
    // No window is ever shown; without a display the offscreen platform
    // serves the hidden secondary browser window.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantorel-collect"));
    return vantorel::runCollector(QApplication::arguments());
}
