// The program: start-up sequence, the windows, the message loop. Everything
// the windows do lives in the app library; this file only puts it together
// in the order the program starts.
#include "app/AppInfo.h"
#include "app/Assembly.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "browser/ChromiumRuntime.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "dialogs/TForm9.h"
#include "results/ResultModel.h"
#include "support/Messages.h"
#include "tasks/DBconn.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// User messages: a modal information box with the caption "提示". On the
// offscreen platform nobody could dismiss a box, so the text goes to standard
// error instead and the program goes on.
void installMessageBoxes() {
    const bool headless = QGuiApplication::platformName() == QStringLiteral("offscreen") ||
                          QGuiApplication::platformName() == QStringLiteral("minimal");
    vantorel::setMessageHandler([headless](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        if (headless)
            return;
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    });
}

constexpr int kBrowserStartTimeoutMs = 60000;

// The browser runtime could not start: the program cannot collect anything,
// so it says why and ends with a failure code.
int browserFailed(const QString& error) {
    vantorel::showMessage(QStringLiteral("浏览器组件无法启动，程序将退出。\n") + error);
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(vantorel::kProductName);
    QApplication::setQuitOnLastWindowClosed(false);
    installMessageBoxes();

    // Browser runtime: started here, before any window. Its start returns at
    // once; readiness is awaited after the start-up checks below.
    QString browserError;
    std::unique_ptr<vantorel::ChromiumRuntime> runtime =
        vantorel::ChromiumRuntime::start({}, &browserError);
    if (!runtime)
        return browserFailed(browserError);

    const vantorel::StartupResult startup = vantorel::runStartup(vantorel::StartupEnvironment::fromProcess());
    if (!startup.proceed)
        return startup.exitCode;

    if (!runtime->waitUntilReady(kBrowserStartTimeoutMs, &browserError))
        return browserFailed(browserError);

    // Windows in creation order: main window, city dialog, settings dialog.
    vantorel::ResultModel model;
    vantorel::TForm1 mainWindow(&model);
    vantorel::TForm3 cityDialog(startup.appDataDir);
    vantorel::TForm5 settings(vantorel::TForm5::defaultSettingsDir());
    mainWindow.setDialogs(&cityDialog, &settings);

    // The never-shown window of the secondary browser.
    vantorel::TForm9 form9;

    // Results, run control and the browsers' handlers. A store that could
    // not be opened was already reported by the start-up sequence; intake
    // then keeps records in the grid only.
    vantorel::DBconn store;
    vantorel::Assembly parts(*runtime, store, mainWindow, mainWindow, model, startup.appDataDir,
                             /*keepRecordsOnError=*/true);
    mainWindow.setIntake(&parts.intake());
    mainWindow.setRunControl(&parts.control());
    mainWindow.setStorePath(store.path());
    QObject::connect(&mainWindow, &vantorel::TForm1::closed, &app, &QApplication::quit);

    mainWindow.show();
    return app.exec();
}
