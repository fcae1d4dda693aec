// Renders docs/run-report.png: the run report after two real runs of the
// window against the fake map services, one of Tianditu (a city answered, a
// city the service fails with HTTP 500 on every attempt, a city without
// listings) and one of Tencent with a key the service refuses.
//   run_report_screenshot <output folder>
// Best under xvfb-run -s "-screen 0 1600x1000x24" (fonts as on a desktop).
#include "app/MainWindow.h"
#include "app/RunControl.h"
#include "dialogs/RunReportDialog.h"
#include "dialogs/RunReportModel.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/fakes/FakeMapServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Place i gets a phone suffix of 1000+i, house number i+1 and a longitude of 120.13 + i/100; for
// example, i=2 gives a suffix of 1002, 文三路3号 and 120.15.
QList<FakePoi> shops(const QStringList& names) {
    QList<FakePoi> out;
    int i = 0;
    for (const QString& name : names) {
        out.append({name, QStringLiteral("1380571%1").arg(1000 + i), QStringLiteral("文三路%1号").arg(i + 1),
                    120.13 + i / 100.0, 30.27});
        ++i;
    }
    return out;
}

// Starts a run from the window and waits for its end.
bool runFromWindow(TForm1& window, RunControl& run, const char* provider, const QString& cities) {
    // The provider is chosen by the object name of its radio button, and cities go one per line in
    // the memo.
    window.findChild<QRadioButton*>(provider)->setChecked(true);
    window.findChild<QPlainTextEdit*>("cityMemo")->setPlainText(cities);
    window.findChild<QPlainTextEdit*>("keywordMemo")->setPlainText(QStringLiteral("餐饮"));
    window.findChild<QCheckBox*>("CheckBox3")->setChecked(false);
    QTest::mouseClick(window.findChild<QPushButton*>("caiji"), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 60 seconds and waits another 100 ms before checking again. The
    // result is true only when the run has ended.
    while (run.isRunning() && clock.elapsed() < 60000)
        QTest::qWait(50);
    QTest::qWait(100);
    return !run.isRunning();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A missing output folder ends the program with code 2; every other failure below ends it with
    // code 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_report_screenshot <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch;
    QFile table(scratch.filePath("cityarea.txt"));
    // A failed open, or a write of no bytes, stops the program before any window exists.
    if (!table.open(QIODevice::WriteOnly) || table.write(embeddedCityTable()) <= 0)
        return 1;
    table.close();
    // Messages go to standard error instead of boxes.
    setMessageHandler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

    FakeMapServices services;
    services.setPois(QStringLiteral("杭州市"), QStringLiteral("餐饮"),
                     shops({QStringLiteral("西湖小馆"), QStringLiteral("钱塘人家"),
                            QStringLiteral("湖畔茶餐厅"), QStringLiteral("江南酒家")}));
    services.setPois(QStringLiteral("湖州市"), QStringLiteral("餐饮"), shops({QStringLiteral("南浔面馆")}));
    // 宁波市 is the city that Tianditu answers with HTTP 500.
    services.setTianFault(0, FakeFault::Http500, QStringLiteral("宁波市"));
    Endpoints hosts;
    // Both services point at the one fake server, so neither run reaches the network.
    hosts.tianditu = services.baseUrl();
    hosts.tencent = services.baseUrl();
    setEndpoints(hosts);

    DBconn store(scratch.filePath("qmr.db"));
    store.initDB();
    ResultModel model;
    TForm1 window(&model);
    TForm3 cities(scratch.path());
    TForm5 settings(scratch.filePath("app"));
    window.setDialogs(&cities, &settings);
    window.setStorePath(store.path());
    RecordStore records(store.path());
    RecordIntake intake(model, window, &records);
    FakeBrowser primary, secondary;
    RunControl run(window, window, store, intake, &primary, &secondary, scratch.path());
    run.setTickScale(0.3);
    window.setRunControl(&run);
    window.setIntake(&intake);
    window.show();

    if (!runFromWindow(window, run, "TianRadioBtn", QStringLiteral("杭州市\n宁波市\n温州市")))
        return 1;
    // The key is typed into the settings dialog between the two runs, so only the Tencent run uses
    // the refused key.
    settings.keyEdit()->setText(QStringLiteral("WRONG-KEYXX-00000-11111-22222-33333"));
    if (!runFromWindow(window, run, "TengxunRadioBtn", QStringLiteral("湖州市")))
        return 1;

    window.runReportClick();
    RunReportDialog* report = window.runReport();
    // A fixed size keeps the image independent of the screen size.
    report->resize(1180, 270);
    if (!QTest::qWaitForWindowExposed(report))
        return 1;
    QTest::qWait(200);
    // Waits 200 ms after exposure before grabbing. A failed save ends the program with code 1, and
    // on success the path and the row count are printed.
    if (!report->grab().save(out.filePath("run-report.png")))
        return 1;
    std::printf("wrote %s (%d tasks)\n", qPrintable(out.filePath("run-report.png")),
                report->model().rowCount());
    return 0;
}
