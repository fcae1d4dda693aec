#include "app/AppInfo.h"
#include "tasks/DBconn.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(vantorel::kProductName);
    vantorel::DBconn store;
    store.initDB();
    QWidget window;
    window.setWindowTitle(vantorel::mainWindowCaption());
    window.setFixedSize(1105, 658);
    window.show();
    return app.exec();
}
