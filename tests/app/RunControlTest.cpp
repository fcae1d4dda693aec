// Run control driven without a window: a fake browser, a real store and
// intake in a scratch folder, the fake map services for the API providers.
#include "app/RunControl.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Sqlite.h"
#include "providers/ProviderTable.h"
#include "providers/ditu360.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

struct Inputs : RunInputs {
    QString cities = "杭州市", keywords = "餐饮", titleEx, addressEx, key = FakeMapServices::validTencentKey();
    int provider = kTianditu;
    bool county = true;
    bool landlineRefused = false;
    QString cityMemoText() const override { return cities; }
    QString keywordMemoText() const override { return keywords; }
    bool countyLevel() const override { return county; }
    int selectedProvider() const override { return provider; }
    QStringList selectedCities(bool) const override { return {}; }
    bool noLandline() const override { return landlineRefused; }
    bool requireContact() const override { return false; }
    bool phoneDedup() const override { return false; }
    QString titleExcludeText() const override { return titleEx; }
    QString addressExcludeText() const override { return addressEx; }
    QString tencentKey() const override { return key; }
};

struct View : RunView {
    QStringList status{"", ""};
    bool running = false;
    int settingsShown = 0;
    void setStatusText(int panel, const QString& text) override { status[panel] = text; }
    void setRunning(bool r) override { running = r; }
    void showSettings() override { ++settingsShown; }
};

class NotReadyBrowser : public FakeBrowser {
public:
    bool browserReady() const override { return false; }
};

struct Engine {
    QTemporaryDir dir;
    QString storePath = dir.filePath("qmr.db");
    DBconn store{storePath};
    Inputs inputs;
    View view;
    ResultModel model;
    std::unique_ptr<RecordStore> records;
    std::unique_ptr<RecordIntake> intake;
    FakeBrowser primary, secondary;
    std::unique_ptr<RunControl> control;

    explicit Engine(Browser* primaryOverride = nullptr) {
        store.initDB();
        registerCityTableResource();
        QFile::copy(":/PRD/CITYAREA", dir.filePath("cityarea.txt"));
        records = std::make_unique<RecordStore>(storePath);
        intake = std::make_unique<RecordIntake>(model, inputs, records.get());
        control = std::make_unique<RunControl>(inputs, view, store, *intake,
                                               primaryOverride ? primaryOverride : &primary, &secondary,
                                               dir.path());
        control->setPauseFunction([](int) {});
    }
    // Services still without a provider get one that does nothing, so that
    // what run control does with their row of the table can be checked.
    void supportEveryService() {
        struct Idle : Provider {
            void tick(ProviderContext&) override {}
        };
        for (int code = kGaode; code <= kTianditu; ++code)
            if (!control->hasProvider(code))
                control->setProvider(code, std::make_unique<Idle>());
    }
    // Starts a run and takes the ticks over from the timer.
    void start() {
        control->caijiClick();
        control->timer().stop();
    }
    QStringList storedCities() {
        QStringList cities;
        records->forEachRecord([&](const StoredRecord& r) { cities << r.city; });
        return cities;
    }
};

// Points the API services at the fakes for the life of a test, and back at
// the defaults however the test ends (an assertion that returns early must
// not leave the next test talking to a server that is gone).
struct ServicesInUse {
    explicit ServicesInUse(const FakeMapServices& services) {
        Endpoints hosts;
        hosts.tencent = services.baseUrl();
        hosts.tianditu = services.baseUrl();
        setEndpoints(hosts);
    }
    ~ServicesInUse() { setEndpoints(Endpoints()); }
};

QList<FakePoi> pois(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("1390000%1").arg(1000 + i), "路" + QString::number(i),
                    120.0 + i / 1000.0, 30.0, true});
    return out;
}

} // namespace

TEST(RunControl, TencentWithAShortKeyOpensTheSettingsAndStaysIdle) {
    Engine e;
    e.inputs.provider = kTencent;
    e.inputs.key = " 123456789 ";
    MessageCapture messages;
    e.control->caijiClick();
    EXPECT_EQ(e.view.settingsShown, 1);
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_FALSE(e.view.running);
    EXPECT_EQ(messages.messages, QStringList{"请先在参数设置中填写腾讯地图Key"});
}

TEST(RunControl, StartChoosesTheProviderAndLoadsItsStartPage) {
    struct Case {
        int provider;
        int intervalMs;
        QString label;
        QString startPage;  // "" = nothing loaded
    } cases[] = {{kTianditu, 1000, "天地图", ""},
                 {kTencent, 500, "腾讯", ""},
                 {kTuba, 1000, "图吧", ""},
                 {kBaidu, 1000, "百度", endpoints().baidu + "/"},
                 {kQihoo360, 1800, "360", endpoints().qihoo360 + "/old"}};
    for (const auto& c : cases) {
        Engine e;
        e.inputs.provider = c.provider;
        e.supportEveryService();
        e.start();
        EXPECT_TRUE(e.control->isRunning());
        EXPECT_TRUE(e.view.running);
        EXPECT_EQ(e.control->runState().providerCode, c.provider);
        EXPECT_EQ(e.control->runState().dataSourceLabel, c.label);
        EXPECT_EQ(e.control->tickIntervalMs(), c.intervalMs);
        EXPECT_EQ(e.control->runState().currentStep, -2);
        EXPECT_EQ(e.primary.loads, c.startPage.isEmpty() ? QStringList{} : QStringList{c.startPage});
        EXPECT_EQ(e.view.status[0], "正在采集：杭州市 餐饮");
    }
}

TEST(RunControl, WithoutABrowserNoProviderIsChosen) {
    NotReadyBrowser notReady;
    Engine e(&notReady);
    e.inputs.provider = kTianditu;
    e.start();
    EXPECT_TRUE(e.control->isRunning());
    EXPECT_EQ(e.control->runState().providerCode, 0);
    EXPECT_EQ(e.control->tickIntervalMs(), 1800);
    e.control->Timer1Timer();  // code 0 does nothing
    EXPECT_EQ(e.control->runState().currentStep, -2);
}

// The browser is started by the run that needs it: a page service asks for
// it (with the secondary browser only when it has two lanes) before anything
// switches to running; a service asked over HTTP never does. A browser that
// cannot start refuses the run with a message.
TEST(RunControl, APageRunStartsItsBrowserFirstAndAnHttpRunNever) {
    struct Case {
        int provider;
        bool startOk;
        QStringList asked;  // "secondary" or "primary" per call
        bool running;
    } cases[] = {{kTianditu, true, {}, true},
                 {kTencent, true, {}, true},
                 {kTuba, true, {"primary"}, true},
                 {kQihoo360, true, {"secondary"}, true},
                 {kTuba, false, {"primary"}, false}};
    for (const auto& c : cases) {
        Engine e;
        MessageCapture messages;
        e.inputs.provider = c.provider;
        e.supportEveryService();
        QStringList asked;
        e.control->setBrowserStarter([&](const ProviderTraits& traits, QString* error) {
            asked << (traits.endsWithSecondaryLane ? "secondary" : "primary");
            EXPECT_FALSE(e.control->isRunning()) << "the browser comes before the run";
            // A second start while the browser is starting is ignored.
            e.control->caijiClick();
            if (!c.startOk)
                *error = "Chromium ended during start-up";
            return c.startOk;
        });
        e.start();
        EXPECT_EQ(asked, c.asked) << c.provider;
        EXPECT_EQ(e.control->isRunning(), c.running) << c.provider;
        if (!c.startOk) {
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].contains("浏览器组件无法启动"));
            EXPECT_TRUE(messages.messages[0].contains("Chromium ended during start-up"));
            EXPECT_EQ(e.view.status[0], "");
            EXPECT_TRUE(e.primary.loads.isEmpty());
        }
    }
}

TEST(RunControl, ExclusionWordsFollowTheDelimitedTextRules) {
    struct Case {
        QString field;
        QStringList words;
    } cases[] = {{"连锁 加盟", {"连锁", "加盟"}},
                 {"连锁,加盟", {"连锁", "加盟"}},
                 {"\"快餐 小吃\" 加盟", {"快餐 小吃", "加盟"}},
                 {"\"说\"\"好\"\"\"", {"说\"好\""}},
                 {"  ", {}}};
    for (const auto& c : cases) {
        Engine e;
        e.inputs.titleEx = c.field;
        e.inputs.addressEx = c.field;
        e.start();
        EXPECT_EQ(e.control->runState().titleExcludeWords, c.words) << c.field.toStdString();
        EXPECT_EQ(e.control->runState().addressExcludeWords, c.words);
    }
}

TEST(RunControl, StopBlanksBothBrowsersAndClearOnlyWorksWhenIdle) {
    Engine e;
    e.inputs.provider = kBaidu;
    e.supportEveryService();
    e.start();
    e.intake->addRowToTable("甲", "13900001111", "路", "杭州市", "餐饮 ", "", "", "");
    e.control->clearBtnClick();
    EXPECT_EQ(e.intake->resultNumText(), "1");
    e.control->stopBtnClick();
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_EQ(e.view.status[0], "已停止");
    EXPECT_EQ(e.primary.loads.last(), "about:blank");
    EXPECT_EQ(e.secondary.loads, QStringList{"about:blank"});
    // The waiting tasks stay queued until the next start deletes them.
    EXPECT_GT(e.store.waitingCount(), 0);
    e.control->clearBtnClick();
    EXPECT_EQ(e.intake->resultNumText(), "0");
    EXPECT_EQ(e.store.waitingCount(), 0);
    EXPECT_EQ(RecordStore::count(e.storePath), 0);
}

TEST(RunControl, MissingCityTableRefusesTheStartBeforeRunning) {
    Engine e;
    e.inputs.provider = kBaidu;
    e.supportEveryService();
    QFile::remove(e.dir.filePath("cityarea.txt"));
    MessageCapture messages;
    e.control->caijiClick();
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_FALSE(e.view.running);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains("cityarea.txt"));
    // Providers that never expand districts do not need the table.
    e.inputs.provider = kTianditu;
    e.control->caijiClick();
    EXPECT_TRUE(e.control->isRunning());
}

TEST(RunControl, RestartingQueuesEverythingAnew) {
    Engine e;
    e.inputs.provider = kBaidu;
    e.supportEveryService();
    e.start();
    const int queued = e.store.waitingCount();
    ASSERT_EQ(queued, 13);
    e.store.peekKeywordWithRetry();
    e.control->stopBtnClick();
    e.start();
    EXPECT_EQ(e.store.waitingCount(), queued);
    EXPECT_EQ(e.control->runState().currentCity, "杭州市");
}

TEST(RunControl, TencentRecordsOfAStoppedRunNeverReachTheNextRun) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("一号店", 20));
    services.setPois("二号市", "餐饮", pois("二号店", 5));
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTencent;
    e.inputs.cities = "一号市";
    bool restarted = false;
    // On the first record of run 1 (its page is still being handed over),
    // stop and start run 2 at once.
    QObject::connect(e.intake.get(), &RecordIntake::countTextChanged, [&](const QString&) {
        if (restarted)
            return;
        restarted = true;
        e.control->stopBtnClick();
        e.inputs.cities = "二号市";
        e.start();
    });
    e.start();
    e.control->Timer1Timer();  // requests page 1 of 一号市
    ASSERT_TRUE(waitUntil([&] { return restarted; }, 10000));
    e.control->Timer1Timer();  // requests page 1 of 二号市
    ASSERT_TRUE(waitUntil([&] { return e.intake->resultNumText() == "6"; }, 10000));
    // Let any straggler of run 1 try to hand over.
    waitUntil([] { return false; }, 300);

    const QStringList cities = e.storedCities();
    EXPECT_EQ(cities.count("一号市"), 1);
    EXPECT_EQ(cities.count("二号市"), 5);
    EXPECT_EQ(cities.size(), 6);
}

TEST(RunControl, ClosingWithWorkersInFlightNeitherHangsNorCrashes) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("店", 20));
    services.setTencentFault(1, FakeFault::Hang);
    services.setHangMs(3000);
    const ServicesInUse inUse(services);
    QString storePath, dirPath;
    {
        Engine e;
        e.dir.setAutoRemove(false);
        storePath = e.storePath;
        dirPath = e.dir.path();
        e.inputs.provider = kTencent;
        e.inputs.cities = "一号市";
        e.start();
        e.control->Timer1Timer();
        waitUntil([] { return false; }, 100);
        // The engine goes away while its worker waits for the service.
    }
    // The page answered after the engine had gone: nothing of it was kept.
    EXPECT_EQ(RecordStore::count(storePath), 0);
    QDir(dirPath).removeRecursively();
}

TEST(RunControl, ARunThatRunsOutOfTasksWaitsForItsPagesInFlight) {
    // The service answers slower than a tick: when the last task's last page
    // is requested the queue is already empty, and the run must not end
    // before that page's records are in.
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("店", 45));
    services.setLatencyMs(150);
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTencent;
    e.inputs.cities = "一号市";
    e.control->setTickScale(0.02);
    bool stopped = false;
    QObject::connect(e.control.get(), &RunControl::runStopped, [&] { stopped = true; });
    e.control->caijiClick();
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 20000));
    EXPECT_EQ(e.intake->resultNumText(), "45");
    EXPECT_EQ(RecordStore::count(e.storePath), 45);
    EXPECT_EQ(e.view.status[0], "已完成（共45条）");
}

TEST(RunControl, AServiceWithoutAProviderIsRefusedAtOnce) {
    Engine e;
    e.inputs.provider = kTuba;
    e.control->setProvider(kTuba, nullptr);
    MessageCapture messages;
    e.control->caijiClick();
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_FALSE(e.view.running);
    EXPECT_EQ(e.store.waitingCount(), 0) << "nothing was queued";
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains("图吧")) << messages.messages[0].toStdString();
}

TEST(RunControl, AStoreFailureInATickStopsTheRunWithOneMessageAndKeepsWhatWasAccepted) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("店", 5));
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTencent;
    e.inputs.cities = "一号市\n二号市";
    QList<RunFailure> failures;
    QObject::connect(e.control.get(), &RunControl::runFailed,
                     [&](RunFailure kind, const QString&) { failures << kind; });
    MessageCapture messages;
    e.start();
    e.control->Timer1Timer();  // page 1 of 一号市
    ASSERT_TRUE(waitUntil([&] { return e.intake->resultNumText() == "5"; }, 10000));
    // The queue's table goes away under the run: claiming the next task
    // fails inside the tick.
    Database(e.storePath).exec("DROP TABLE keywordMeta");
    ASSERT_TRUE(waitUntil(
        [&] {
            e.control->Timer1Timer();
            return !e.control->isRunning();
        },
        10000));
    EXPECT_FALSE(e.view.running);
    EXPECT_EQ(failures, QList<RunFailure>{RunFailure::Store});
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains("keywordMeta")) << messages.messages[0].toStdString();
    EXPECT_TRUE(e.view.status[0].startsWith("采集已停止"));
    EXPECT_EQ(RecordStore::count(e.storePath), 5);
}

TEST(RunControl, AHangingTiandituServiceNeverStopsTheEventLoop) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("店", 3));
    services.setTianFault(0, FakeFault::Hang);
    services.setHangMs(4000);
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTianditu;
    e.inputs.cities = "一号市";
    e.control->setTickScale(0.05);
    e.control->caijiClick();
    // A window's own timer: it must keep firing while the page hangs.
    int fired = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++fired; });
    heartbeat.start(20);
    waitUntil([] { return false; }, 1000);
    const QStringList requests = services.requestLog();
    EXPECT_EQ(requests.size(), 1) << "one page in flight, no second request meanwhile";
    EXPECT_EQ(e.intake->resultNumText(), "0");
    EXPECT_GE(fired, 20) << "the event loop stalled during the fetch";
    // When the page finally answers, its records arrive and the run goes on.
    ASSERT_TRUE(waitUntil([&] { return e.intake->resultNumText() == "3"; }, 10000));
    e.control->stopBtnClick();
}

TEST(RunControl, ABrowserThatGoesAwayEndsOnlyRunsThatDrivePages) {
    Engine e;
    e.supportEveryService();
    QList<RunFailure> failures;
    QObject::connect(e.control.get(), &RunControl::runFailed,
                     [&](RunFailure kind, const QString&) { failures << kind; });
    MessageCapture messages;

    e.inputs.provider = kTianditu;  // an API service: the browser is not needed
    e.start();
    e.control->browserLost("Chromium exited with code 9");
    EXPECT_TRUE(e.control->isRunning());
    e.control->stopBtnClick();

    e.inputs.provider = kBaidu;
    e.start();
    e.control->browserLost("Chromium exited with code 9");
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_FALSE(e.view.running);
    EXPECT_EQ(failures, QList<RunFailure>{RunFailure::Browser});
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains("浏览器")) << messages.messages[0].toStdString();
    EXPECT_TRUE(messages.messages[0].contains("code 9"));
}

// A page that cannot be loaded (a certificate refused, the service
// unreachable) ends its lane's task at once, as a network failure that says
// why, and the lane goes on with its next task; a failed image or script of
// a page that did load ends nothing.
TEST(RunControl, AFailedPageLoadEndsItsLanesTaskAtOnceAsANetworkFailure) {
    Engine e;
    e.inputs.provider = kQihoo360;
    e.start();
    RunState& state = e.control->runState();
    const QString startPage = endpoints().qihoo360 + "/old";
    e.control->Timer1Timer();  // the second lane takes its first task
    ASSERT_FALSE(state.form9City.isEmpty());
    const std::uint64_t mainTask = state.taskSerial;
    const QString secondDistrict = state.form9District;

    e.primary.failLoad(startPage + "/logo.png", "HTTP 404", false);
    EXPECT_EQ(state.taskSerial, mainTask) << "a page's own request ends nothing";

    e.primary.loads.clear();
    e.primary.failLoad(startPage, "net::ERR_CERT_AUTHORITY_INVALID", true);
    EXPECT_EQ(state.taskSerial, mainTask + 1) << "the next task is current at once";
    EXPECT_EQ(state.currentStep, -2);
    EXPECT_EQ(e.primary.loads, (QStringList{"about:blank", startPage}));
    EXPECT_EQ(e.view.status[1], "网络失败（360）：证书无效");

    e.secondary.loads.clear();
    e.secondary.failLoad(startPage, "net::ERR_CONNECTION_REFUSED", true);
    EXPECT_NE(state.form9District, secondDistrict);
    EXPECT_EQ(e.secondary.loads, (QStringList{"about:blank", startPage}));

    const QList<TaskReport>& closed = e.control->ledger().closed();
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[0].outcome, TaskOutcome::NetworkFailure);
    EXPECT_EQ(closed[0].detail, "net::ERR_CERT_AUTHORITY_INVALID (" + startPage + ")");
    EXPECT_EQ(closed[1].outcome, TaskOutcome::NetworkFailure);
    EXPECT_EQ(closed[1].district, secondDistrict);
    EXPECT_EQ(closed[1].detail, "net::ERR_CONNECTION_REFUSED (" + startPage + ")");
    const QList<DBconn::TaskRow> stored = e.store.taskRows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].outcome, "network failure");

    // A provider whose page stays from task to task (Gaode) gets it loaded
    // again for the next task; a run that has ended hears nothing.
    Engine gaode;
    gaode.inputs.provider = kGaode;
    gaode.inputs.cities = "杭州市\n宁波市";
    gaode.start();
    const QString hostPage = startPageUrl(providerTraits(kGaode));
    gaode.primary.loads.clear();
    gaode.primary.failLoad(hostPage, "host page /x/cef_300_percent.pak not found", true);
    EXPECT_EQ(gaode.control->runState().currentCity, "宁波市");
    EXPECT_EQ(gaode.control->runState().currentStep, -2);
    EXPECT_EQ(gaode.primary.loads, QStringList{hostPage});
    ASSERT_EQ(gaode.control->ledger().closed().size(), 1);
    EXPECT_EQ(gaode.control->ledger().closed()[0].outcome, TaskOutcome::NetworkFailure);
    gaode.primary.failLoad(hostPage, "net::ERR_CERT_AUTHORITY_INVALID", true);
    EXPECT_FALSE(gaode.control->isRunning()) << "the last task ended the run";
    EXPECT_TRUE(gaode.control->serviceNeverAnswered()) << "every page failed to load";
    gaode.primary.failLoad(hostPage, "net::ERR_FAILED", true);
    EXPECT_EQ(gaode.control->ledger().closed().size(), 2) << "a run that has ended hears nothing";
}

TEST(RunControl, TiandituPagesWhoseListingsAreAllFilteredOutDoNotEndTheTask) {
    // 900 landline-only listings first (three pages), then 600 with mobiles:
    // with landlines refused nothing of the first pages is kept, and the
    // task must still go on to the pages that bring mobiles.
    QList<FakePoi> all;
    for (int i = 0; i < 900; ++i)
        all.append({QStringLiteral("座机店%1").arg(i), QStringLiteral("0571-8%1").arg(1000000 + i), "路", 120, 30});
    all += pois("手机店", 600);
    FakeMapServices services;
    services.setPois("一号市", "餐饮", all);
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTianditu;
    e.inputs.cities = "一号市";
    e.inputs.landlineRefused = true;
    e.control->setTickScale(0.02);
    bool stopped = false;
    QObject::connect(e.control.get(), &RunControl::runStopped, [&] { stopped = true; });
    e.control->caijiClick();
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 60000));
    EXPECT_EQ(e.intake->resultNumText(), "600");
}

TEST(RunControl, ATwoLaneRunWhoseLanesRunOutInOneTickSaysFinished) {
    // 360: the main lane finds the queue empty and ends the run; its second
    // lane, ticked after it in the same tick, finds the queue empty too. The
    // run finished by itself and must say so, not "已停止".
    struct LastTick : Provider {
        void tick(ProviderContext& c) override {
            c.state().ledger.answered(c.state().taskSerial, 0);  // the search had nothing
            TOBJ360::completedQuery(c);  // the second lane had nothing left already
            c.steps().commonCompletedQuery();  // the main lane's last task ends the run
            TOBJ360().processDitu360BBB(c);    // the second lane's turn in this tick
        }
    };
    Engine e;
    e.inputs.provider = kQihoo360;
    e.inputs.cities = "一号市";
    e.control->setProvider(kQihoo360, std::make_unique<LastTick>());
    e.start();
    ASSERT_TRUE(e.control->isRunning());
    e.control->Timer1Timer();
    EXPECT_FALSE(e.control->isRunning());
    EXPECT_EQ(e.view.status[0], "已完成（共0条）");
}

TEST(RunControl, APerSecondLimitSlowsTheTencentRequestDownInsteadOfStoppingTheRun) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", pois("店", 5));
    services.setTencentRateLimited(1);
    const ServicesInUse inUse(services);

    Engine e;
    e.inputs.provider = kTencent;
    e.inputs.cities = "一号市";
    e.control->setTickScale(0.02);
    bool stopped = false;
    bool stoppedEarly = false;
    QObject::connect(e.control.get(), &RunControl::runStopped, [&] { stopped = true; });
    QObject::connect(e.control.get(), &RunControl::runStoppedEarly, [&] { stoppedEarly = true; });
    e.control->caijiClick();
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 20000));
    EXPECT_FALSE(stoppedEarly);
    EXPECT_EQ(e.view.settingsShown, 0);
    EXPECT_EQ(e.view.status[0], "已完成（共5条）");
    // The limited request was asked again after its pause.
    EXPECT_EQ(services.requestLog().filter("tencent ").size(), 2) << services.requestLog().join('\n').toStdString();
}
