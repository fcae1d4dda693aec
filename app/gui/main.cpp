// The program: start-up sequence, the windows, the message loop. Everything
// the windows do lives in the app library; this file only puts it together
// in the order the program starts.
#include "app/AppInfo.h"
#include "app/Assembly.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/UserMessages.h"
#include "support/Questions.h"
#include "browser/ChromiumRuntime.h"
#include "app/BrowserHost.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "dialogs/TForm9.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "tasks/DBconn.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace {

// User messages: a modal box with the caption "提示", the information icon
// for results and the warning icon for errors. An error's English details
// (SQLite, the system) become a Chinese sentence naming the file; the
// original text still goes to standard error. While a box is open, the same
// text is not stacked a second time. On the offscreen platform nobody could
// dismiss a box, so the text goes to standard error only and the program
// goes on.
void installMessageBoxes(const QString& storeFile) {
    const bool headless = QGuiApplication::platformName() == QStringLiteral("offscreen") ||
                          QGuiApplication::platformName() == QStringLiteral("minimal");
    auto open = std::make_shared<QStringList>();
    vantorel::setMessageHandler([headless, storeFile, open](const QString& original) {
        std::fprintf(stderr, "%s\n", original.toUtf8().constData());
        std::fflush(stderr);
        if (headless)
            return;
        const QString text = vantorel::plainMessageText(original, storeFile);
        if (open->contains(text))
            return;
        const bool error = vantorel::shownMessageSeverity() == vantorel::MessageSeverity::Warning ||
                           vantorel::messageReportsError(text);
        QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information, QStringLiteral("提示"), text,
                        QMessageBox::Ok, QApplication::activeWindow());
        open->append(text);
        box.exec();
        open->removeOne(text);
    });
}

// Questions before an action that cannot be undone: a modal box with the
// caption "提示", the question icon and the buttons 是/否, 否 the default. On
// the offscreen platform nobody could answer, so the question goes to
// standard error and the action goes on, as it would without the question.
void installQuestionBoxes() {
    const bool headless = QGuiApplication::platformName() == QStringLiteral("offscreen") ||
                          QGuiApplication::platformName() == QStringLiteral("minimal");
    vantorel::setQuestionHandler([headless](const QString& question) {
        std::fprintf(stderr, "%s\n", question.toUtf8().constData());
        if (headless)
            return true;
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), question, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}

// An exception must never cross the event loop: Qt cannot unwind through it
// and the process would end without a word. One that reaches the loop is a
// failure of the program's own (the store, a file); it ends a running run
// and is shown once, and the window stays usable.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(const QString&)> onEscapedError;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("unknown error"));
        }
        return false;
    }

private:
    void report(const QString& what) {
        if (onEscapedError)
            onEscapedError(what);
        else
            vantorel::showWarning(what);
    }
};

// The browser runtime could not start: the program cannot collect anything,
// so it says why and ends with a failure code.
int browserFailed(const QString& error) {
    vantorel::showWarning(QStringLiteral("浏览器组件无法启动，程序将退出。\n") + error);
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    QApplication::setApplicationName(vantorel::kProductName);
    QApplication::setQuitOnLastWindowClosed(false);
    if (!vantorel::installQtTranslations())
        std::fprintf(stderr, "Qt translations (qtbase_zh_CN) not found; Qt's own texts stay English\n");
    installMessageBoxes(vantorel::DBconn::defaultPath());
    installQuestionBoxes();

    // A misspelled or damaged endpoints file would quietly send every
    // request to the real services: it is refused before anything starts.
    if (!vantorel::Endpoints::environmentFile().isEmpty()) {
        vantorel::Endpoints table;
        QString error;
        if (!vantorel::Endpoints::load(vantorel::Endpoints::environmentFile(), &table, &error)) {
            vantorel::showWarning(QStringLiteral("服务地址配置文件有误，程序将退出：") + error);
            return 2;
        }
        vantorel::setEndpoints(table);
    }

    // The browser starts when a run of a page service starts, so that the
    // window opens at once and a run over HTTP never pays for one; a program
    // that could not start one at all is told now, not at the first run.
    QString browserError;
    if (!vantorel::BrowserHost::browserInstalled(&browserError))
        return browserFailed(browserError);
    vantorel::BrowserHost browsers;

    const vantorel::StartupResult startup = vantorel::runStartup(vantorel::StartupEnvironment::fromProcess());
    if (!startup.proceed)
        return startup.exitCode;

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
    vantorel::Assembly parts(browsers, store, mainWindow, mainWindow, model, startup.appDataDir,
                             /*keepRecordsOnError=*/true, vantorel::RecordIntake::Loading::InBackground);
    mainWindow.setIntake(&parts.intake());
    mainWindow.setRunControl(&parts.control());
    mainWindow.setStorePath(store.path());
    QObject::connect(&mainWindow, &vantorel::TForm1::closed, &app, &QApplication::quit);
    app.onEscapedError = [&mainWindow](const QString& what) { mainWindow.showError(what); };

    mainWindow.show();
    return app.exec();
}
