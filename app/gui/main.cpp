// The program: start-up sequence, the windows, the message loop. Everything
// the windows do lives in the app library; this file only puts it together
// in the order the program starts.
#include "app/AppInfo.h"
#include "app/MainWindow.h"
#include "app/RunControl.h"
#include "app/Startup.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(vantorel::kProductName);
    QApplication::setQuitOnLastWindowClosed(false);
    installMessageBoxes();

    // Browser runtime: started here, before any window. When it cannot
    // start, say so (showMessage) and return a non-zero exit code.

    const vantorel::StartupResult startup = vantorel::runStartup(vantorel::StartupEnvironment::fromProcess());
    if (!startup.proceed)
        return startup.exitCode;

    // Windows in creation order: main window, city dialog, settings dialog.
    vantorel::ResultModel model;
    vantorel::TForm1 mainWindow(&model);
    vantorel::TForm3 cityDialog(startup.appDataDir);
    vantorel::TForm5 settings(vantorel::TForm5::defaultSettingsDir());
    mainWindow.setDialogs(&cityDialog, &settings);

    // Results and run control. A store that could not be opened was already
    // reported by the start-up sequence; intake then keeps records in the
    // grid only.
    vantorel::DBconn store;
    std::unique_ptr<vantorel::RecordStore> records;
    try {
        records = std::make_unique<vantorel::RecordStore>(store.path());
    } catch (const std::exception&) {
        records.reset();
    }
    std::unique_ptr<vantorel::RecordIntake> intake;
    try {
        intake = std::make_unique<vantorel::RecordIntake>(model, mainWindow, records.get());
    } catch (const std::exception& e) {
        vantorel::showMessage(QString::fromUtf8(e.what()));
        records.reset();
        intake = std::make_unique<vantorel::RecordIntake>(model, mainWindow, nullptr);
    }
    // The primary and secondary browsers of the runtime go here once it is
    // started above; without them the page-driven providers do nothing.
    vantorel::RunControl control(mainWindow, mainWindow, store, *intake, nullptr, nullptr,
                                 startup.appDataDir);
    mainWindow.setIntake(intake.get());
    mainWindow.setRunControl(&control);
    mainWindow.setStorePath(store.path());
    QObject::connect(&mainWindow, &vantorel::TForm1::closed, &app, &QApplication::quit);

    mainWindow.show();
    return app.exec();
}
