// Test entry point: GoogleTest inside a QApplication, so that window tests,
// timers and queued calls work. CTest sets QT_QPA_PLATFORM=offscreen.
#include "support/Messages.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
