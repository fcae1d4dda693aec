// Renders the main window and the city dialog to PNG files for the README:
//   window_screenshots <output folder> [main window's file name]
// Runs under any platform; the main window opens as it would on the screen
// it finds: its design size on a large one (xvfb-run -s "-screen 0
// 1600x1000x24"), fitted to a small one (-screen 0 1024x768x24, with the
// file name main-window-1024x768.png).
// The rows shown are made up and pass through real record intake.
#include "app/MainWindow.h"
#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "dialogs/CityTreeWidget.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "results/IntakeRun.h"
#include "results/RecordIntake.h"
#include "results/ResultModel.h"
#include "tasks/CityTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <cstdio>

using namespace vantorel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an output folder the program stops with code 2, which keeps it apart from the code 1
    // returned for any failed step below.
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_screenshots <output folder> [main window's file name]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The city table is written into a scratch folder that TForm3 is then given, and QTemporaryDir
    // removes that folder when main returns. A failed open or a write of no bytes ends the run
    // before any window exists.
    QTemporaryDir scratch;
    QFile table(scratch.filePath("cityarea.txt"));
    if (!table.open(QIODevice::WriteOnly) || table.write(embeddedCityTable()) <= 0)
        return 1;
    table.close();

    ResultModel model;
    TForm1 window(&model);
    TForm3 cities(scratch.path());
    TForm5 settings(scratch.filePath("app"));
    window.setDialogs(&cities, &settings);
    RecordIntake intake(model, window, nullptr);
    window.setIntake(&intake);
    intake.setRun({3, false, QStringLiteral("百度"), {}, {}});

    window.findChild<QRadioButton*>("BaiduRadioBtn")->setChecked(true);
    window.findChild<QPlainTextEdit*>("cityMemo")->setPlainText(QStringLiteral("杭州市\n宁波市"));
    window.findChild<QPlainTextEdit*>("keywordMemo")->setPlainText(QStringLiteral("餐饮\n酒店"));
    // Each row holds a name, phones, an address, an "x,y" pair and a keyword with a trailing
    // space.
    const char* rows[][5] = {
        {"西湖小馆", "13800001111 0571-87001234", "西湖区文三路1号", "120.13,30.27", "餐饮 "},
        {"钱塘人家", "0571-85556789", "上城区解放路88号", "120.17,30.25", "餐饮 "},
        {"湖畔茶餐厅", "13912345678", "拱墅区莫干山路120号", "120.15,30.29", "餐饮 "},
        {"江南酒家", "15867778888", "滨江区江南大道300号", "120.21,30.21", "餐饮 "},
        {"运河客栈", "0571-88123456", "拱墅区小河路9号", "120.14,30.31", "酒店 "},
    };
    for (const auto& r : rows) {
        // The coordinate pair is split on its comma, so "120.13,30.27" gives x "120.13" and y
        // "30.27". Every row has exactly one comma, so xy[1] exists.
        const QStringList xy = QString::fromUtf8(r[3]).split(',');
        intake.addRowToTable(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                             QStringLiteral("杭州市"), QString::fromUtf8(r[4]), xy[0], xy[1], QString());
    }
    window.setStatusText(0, QStringLiteral("正在采集：杭州市 餐饮"));
    window.setRunning(true);
    RunProgress progress;
    progress.taskNumber = 3;
    progress.tasksDone = 2;
    progress.tasksTotal = 14;
    progress.city = QStringLiteral("杭州市");
    progress.district = QStringLiteral("上城区");
    progress.runAccepted = 73;
    progress.remainingMs = 55000;
    window.findChild<MainWindowStatusBar*>(QStringLiteral("StatusBar1"))
        ->setProgress(progress.tasksDone, progress.tasksTotal, TForm1::progressText(progress, true));
    window.show();
    // The grab waits until the window is exposed on screen, then 200 ms more so pending paint
    // events are drawn first.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(200);
    // The optional second argument replaces the default name, e.g. main-window-1024x768.png for
    // the small-screen shot.
    const QString windowFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("main-window.png");
    if (!window.grab().save(out.filePath(windowFile)))
        return 1;

    cities.show();
    if (!QTest::qWaitForWindowExposed(&cities))
        return 1;
    QTreeWidget* tree = cities.treeView();
    // findItems without Qt::MatchRecursive searches only top-level items. The embedded table must
    // therefore give a top-level item with exactly this text, since front() needs a non-empty
    // list.
    QTreeWidgetItem* zhejiang = tree->findItems(QStringLiteral("浙江省"), Qt::MatchExactly).front();
    cities.SetChecked(zhejiang, true);
    cities.tvToggleCheckbox(zhejiang, true);
    zhejiang->setExpanded(true);
    // Scrolling puts the expanded province at the top of the view so its children fill the shot
    // below it.
    tree->scrollToItem(zhejiang, QAbstractItemView::PositionAtTop);
    QTest::qWait(200);
    if (!cities.grab().save(out.filePath("city-dialog.png")))
        return 1;
    // The window's size and position are printed so the design-size or fitted-size result on the
    // chosen screen can be checked.
    std::printf("wrote %s (%dx%d at %d,%d) and %s\n", qPrintable(out.filePath(windowFile)), window.width(),
                window.height(), window.x(), window.y(),
                qPrintable(out.filePath("city-dialog.png")));
    return 0;
}
