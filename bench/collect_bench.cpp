// Engine overhead of a Tianditu collection: 20 tasks against the fake service
// with every tick interval scaled by 0.05, measured from the start action to
// the end of the run, against the tick schedule's ideal (the ticks the
// provider's rules require times the scaled interval).
//
// Each task here brings its records on its first page only, so the stall
// detector ends it on its fifth tick: 20 tasks take 100 ticks.
#include "app/RunControl.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "tasks/DBconn.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/fakes/FakeMapServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace vantorel;

namespace {

struct BenchInputs : RunInputs {
    QString cities;
    QString cityMemoText() const override { return cities; }
    QString keywordMemoText() const override { return QStringLiteral("餐饮"); }
    bool countyLevel() const override { return true; }
    int selectedProvider() const override { return kTianditu; }
    QStringList selectedCities(bool) const override { return {}; }
    bool noLandline() const override { return false; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return false; }
    QString titleExcludeText() const override { return {}; }
    QString addressExcludeText() const override { return {}; }
    QString tencentKey() const override { return {}; }
};

struct QuietView : RunView {
    void setStatusText(int, const QString&) override {}
    void setRunning(bool) override {}
    void showSettings() override {}
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tasks = 20;
    const double scale = 0.05;

    test::FakeMapServices services;
    BenchInputs inputs;
    QStringList cities;
    for (int t = 0; t < tasks; ++t) {
        const QString city = QStringLiteral("城市%1").arg(t);
        cities << city;
        QList<test::FakePoi> pois;
        for (int i = 0; i < 5; ++i)
            pois.append({QStringLiteral("%1店%2").arg(city).arg(i), QStringLiteral("1380%1").arg(t * 100 + i, 7, 10,
                                                                                               QLatin1Char('0')),
                         QStringLiteral("路%1").arg(i), 120.0, 30.0});
        services.setPois(city, QStringLiteral("餐饮"), pois);
    }
    inputs.cities = cities.join(QLatin1Char('\n'));
    Endpoints hosts;
    hosts.tianditu = services.baseUrl();
    setEndpoints(hosts);

    QTemporaryDir dir;
    DBconn store(dir.filePath(QStringLiteral("qmr.db")));
    store.initDB();
    RecordStore records(store.path());
    ResultModel model;
    RecordIntake intake(model, inputs, &records);
    QuietView view;
    test::FakeBrowser primary, secondary;
    RunControl control(inputs, view, store, intake, &primary, &secondary, dir.path());
    control.setTickScale(scale);

    QElapsedTimer timer;
    QObject::connect(&control, &RunControl::runStopped, &app, &QCoreApplication::quit);
    timer.start();
    control.caijiClick();
    app.exec();
    const double measured = timer.elapsed() / 1000.0;
    const int ticks = tasks * 5;
    const double ideal = ticks * control.tickIntervalMs() / 1000.0;
    std::printf("tianditu collection: %d tasks, %s records accepted\n", tasks, qPrintable(intake.resultNumText()));
    std::printf("tick interval %d ms, ideal %d ticks = %.3f s, measured %.3f s, overhead %.1f%%\n",
                control.tickIntervalMs(), ticks, ideal, measured, (measured / ideal - 1) * 100);
    return intake.resultNumText() == QString::number(tasks * 5) ? 0 : 1;
}
