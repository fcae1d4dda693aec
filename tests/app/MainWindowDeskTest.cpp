// The main window as a user at a real desk meets it, driven through its
// widgets on the offscreen platform: resizing down to a minimum that fits a
// 1024×768 screen, Tab in screen order, the questions before 清空 and before
// a run on unknown cities, the inputs kept across a restart, the run report
// after closing mid-run, export names, refusals with the warning icon and
// the settings locked during a run.
#include "dialogs/ExportFileName.h"
#include "app/GridColumnFitter.h"
#include "app/MainWindow.h"
#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "app/RunQuestions.h"
#include "app/SavedInputs.h"
#include "app/Startup.h"
#include "support/Questions.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "export/ExportMark.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "tasks/CityLookup.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tasks/StoreLock.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Records every question and answers each with the next of `answers`
// (yes once they run out).
struct QuestionCapture {
    QuestionCapture() {
        previous = setQuestionHandler([this](const QString& q) {
            questions << q;
            return answers.isEmpty() ? true : answers.takeFirst();
        });
    }
    ~QuestionCapture() { setQuestionHandler(previous); }
    QStringList questions;
    QList<bool> answers;
    QuestionHandler previous;
};

struct SeverityCapture {
    SeverityCapture() {
        previous = setMessageHandler([this](const QString& text) {
            messages << text;
            warnings << (shownMessageSeverity() == MessageSeverity::Warning);
        });
    }
    ~SeverityCapture() { setMessageHandler(previous); }
    QStringList messages;
    QList<bool> warnings;
    MessageHandler previous;
};

StoredRecord record(const QString& title) {
    StoredRecord r;
    r.title = title;
    r.mobile = "13800138000";
    r.city = "杭州市";
    r.keyword = "餐饮";
    r.dataSource = "天地图";
    return r;
}

class DeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile table(dir.filePath("cityarea.txt"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(embeddedCityTable());
        table.close();
        store = std::make_unique<DBconn>(dir.filePath("qmr.db"));
        store->initDB();
        window = std::make_unique<TForm1>();
        window->setDialogs(&cityDialog, &settings);
        window->setStorePath(store->path());
    }

    template <class W> W* find(const char* name) const {
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    std::unique_ptr<DBconn> store;
    TForm3 cityDialog{dir.path()};
    TForm5 settings{dir.filePath("app")};
    std::unique_ptr<TForm1> window;
};

// Run control over the window, as the program wires it, with fake browsers.
struct WindowRun {
    WindowRun(TForm1& window, DBconn& store, const QString& appDataDir)
        : records(store.path()), intake(window.resultModel(), window, &records),
          run(window, window, store, intake, &primary, &secondary, appDataDir) {
        run.setTickScale(0.05);
        window.setRunControl(&run);
        window.setIntake(&intake);
    }
    RecordStore records;
    RecordIntake intake;
    FakeBrowser primary, secondary;
    RunControl run;
};

} // namespace

// The window can be made smaller than its design down to a minimum that
// fits 1024×768 with a task bar, and larger; the grid takes the height and
// every control stays inside the window at the minimum.
TEST_F(DeskTest, ResizableDownToAMinimumThatFitsASmallDesk) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_LT(window->minimumWidth(), window->maximumWidth());
    EXPECT_LT(window->minimumHeight(), window->maximumHeight());
    EXPECT_LE(window->minimumWidth(), 1024 - 16) << "a frame's borders beside it";
    EXPECT_LE(window->minimumHeight(), 768 - 48 - 32) << "a task bar and a title bar";

    QTableView* grid = window->grid();
    auto* panel = find<QWidget>("Panel1");
    int gridAtMinimum = 0;
    for (const QSize size : {window->minimumSize(), QSize(1105, 658), QSize(1600, 1000)}) {
        window->resize(size);
        QApplication::processEvents();
        ASSERT_EQ(window->size(), size);
        EXPECT_EQ(panel->height(), TForm1::kPanelHeight) << size.width();
        if (size == window->minimumSize())
            gridAtMinimum = grid->height();
        else
            EXPECT_EQ(grid->height() - gridAtMinimum, size.height() - window->minimumHeight());
        // Every control lies inside the window, none over another's place,
        // and no button is narrower than its text.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || !qobject_cast<QAbstractButton*>(w))
                continue;
            const QRect inWindow(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << w->objectName().toStdString() << " at " << size.width() << "x" << size.height();
            if (auto* b = qobject_cast<QPushButton*>(w))
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8)
                    << b->objectName().toStdString() << " at " << size.width();
        }
        // The columns fill the grid's width.
        int total = 0;
        for (int c = 1; c < ResultModel::ColumnCount; ++c)
            total += grid->columnWidth(c);
        EXPECT_EQ(total, grid->viewport()->width()) << size.width();
    }

    // Placement: never larger than the free area, never off its left or top
    // edge, centred where it fits.
    const struct {
        QSize screen;
        QSize frame;
        QRect expected;
    } cases[] = {
        {{1600, 1000}, {0, 0}, {247, 171, 1105, 658}},
        {{1024, 728}, {10, 34}, {0, 18, 1014, 658}},
        {{1024, 768}, {0, 0}, {0, 55, 1024, 658}},
        {{800, 600}, {0, 0}, {0, 0, TForm1::kMinimumWidth, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForm1::placementOnScreen({1105, 658}, QRect(QPoint(0, 0), c.screen), c.frame), c.expected)
            << c.screen.width() << "x" << c.screen.height();
}

// How the grid's width is shared: the favoured column grows first, then
// every column in proportion; a narrow grid shrinks them all.
TEST(GridColumnFitterTest, SharesTheWidth) {
    const std::array<int, 3> design{-1, 50, 100};
    const struct {
        int available;
        QList<int> widths;
    } cases[] = {
        {150, {-1, 50, 100}}, {200, {-1, 50, 150}}, {300, {-1, 80, 220}},
        {75, {-1, 30, 50}},   {0, {-1, 50, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridColumnFitter::fittedWidths(design, {2}, c.available), c.widths) << c.available;
}

// Tab leaves the text boxes without typing a tab and walks the controls as
// they stand on the screen; Shift+Tab walks back.
TEST_F(DeskTest, TabMovesOnInScreenOrder) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    const QStringList expected = {"GaodeRadioBtn",   "cityMemo",     "keywordMemo",      "excludeEdit",
                                  "excludeEditAddr", "CheckBox1",    "CheckBox2",        "CheckBox3",
                                  "checkServicesBtn", "caiji",           "clearBtn",     "Button12",         "exportCsvBtn",
                                  "exportExcelBtn",  "exportVcfBtn", "exportGeoJsonBtn", "exportKmlBtn",
                                  "runReportBtn"};
    find<QRadioButton>("GaodeRadioBtn")->setFocus(Qt::TabFocusReason);
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, expected) << "停止采集 is disabled while idle";
    EXPECT_TRUE(find<QPlainTextEdit>("cityMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(find<QPlainTextEdit>("keywordMemo")->toPlainText().isEmpty());

    find<QPlainTextEdit>("keywordMemo")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "cityMemo");
}

// 清空 asks when records were never exported, naming their number; "否"
// keeps everything. After an export nothing is asked until a new record
// arrives.
TEST_F(DeskTest, ClearAsksWhenRecordsWereNeverExported) {
    WindowRun w(*window, *store, dir.path());
    w.intake.addRowToTable("店一", "13800138000", "路一号", "杭州市", "餐饮 ", "", "", "");
    w.intake.addRowToTable("店二", "13800138001", "路二号", "杭州市", "餐饮 ", "", "", "");
    auto* clear = find<QPushButton>("clearBtn");
    QuestionCapture questions;

    questions.answers = {false};
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(questions.questions, QStringList{"将删除2条未导出的结果，确定吗？"});
    EXPECT_EQ(RecordStore::count(store->path()), 2) << "否 deletes nothing";
    EXPECT_EQ(window->resultModel().gridRowCount() - 1, 2);

    window->setSaveFileAsker([&](ExportFormat, const QString&) { return dir.filePath("out.csv"); });
    window->exportClick(ExportFormat::Csv);
    EXPECT_EQ(unexportedCount(store->path()), 0);
    w.intake.addRowToTable("店三", "13800138002", "路三号", "杭州市", "餐饮 ", "", "", "");
    questions.questions.clear();
    questions.answers = {true};
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(questions.questions, QStringList{"将删除1条未导出的结果，确定吗？"});
    EXPECT_EQ(RecordStore::count(store->path()), 0);

    // Cleared: the mark went with the records, so new ones are unexported.
    w.intake.addRowToTable("店四", "13800138003", "路四号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(unexportedCount(store->path()), 1);
    window->exportClick(ExportFormat::Csv);
    questions.questions.clear();
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(questions.questions.isEmpty()) << "everything was exported";
    EXPECT_EQ(RecordStore::count(store->path()), 0);
}

// How typed entries meet the city table: unknown ones, and partial names
// the table completes.
TEST(CityLookupTest, TypedEntriesAgainstTheTable) {
    const QStringList table = cityTableLines(embeddedCityTable(), nullptr);
    ASSERT_FALSE(table.isEmpty());
    const struct {
        const char* entry;
        const char* matched;
        bool completed;
    } cases[] = {
        {"杭州市", "杭州市", false},   {"杭州", "杭州市", false},
        {" 宁波市 ", "宁波市", false}, {"浙江省 杭州市", "杭州市", false},
        {"州市", "沧州市", true},      {"北京", "北京", false},
        {"上海市", "上海市", false},   {"火星市", "", false},
        {"浙江杭州", "杭州市", true},  {"一号市", "", false},
    };
    for (const auto& c : cases) {
        const CityLookup l = lookUpCity(c.entry, table);
        EXPECT_EQ(l.matched, QString::fromUtf8(c.matched)) << c.entry;
        EXPECT_EQ(l.completed(), c.completed) << c.entry;
    }
    EXPECT_EQ(cityQuestion(lookUpCities("杭州市\n火星市，州市\n火星市\n金星市", table)),
              "城市表中没有这些城市：火星市、金星市\n"
              "这些名称将按城市表中的城市采集：州市 → 沧州市\n"
              "仍要开始采集吗？");
    EXPECT_EQ(cityQuestion(lookUpCities("杭州市\n宁波", table)), "");
}

// Start with an unknown city asks first; "否" starts nothing, "是" runs.
// Known cities start without a question.
TEST_F(DeskTest, UnknownCitiesAreNamedBeforeTheRunStarts) {
    RecordStore records(store->path());
    RecordIntake intake(window->resultModel(), *window, &records);
    RunControl run(*window, *window, *store, intake, nullptr, nullptr, dir.path());
    window->setRunControl(&run);
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市\n火星市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    QuestionCapture questions;
    questions.answers = {false};
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    EXPECT_EQ(questions.questions, QStringList{"城市表中没有这些城市：火星市\n仍要开始采集吗？"});
    EXPECT_FALSE(run.isRunning());

    questions.questions.clear();
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    EXPECT_EQ(questions.questions.size(), 1);
    EXPECT_TRUE(run.isRunning()) << "是 starts the run";
    run.stopBtnClick();

    questions.questions.clear();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市\n宁波市");
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    EXPECT_TRUE(questions.questions.isEmpty());
    EXPECT_TRUE(run.isRunning());
    run.stopBtnClick();
}

// The chosen map, cities, keywords and filters come back after a restart,
// from the settings file, beside the dialog's own settings.
TEST_F(DeskTest, InputsAreRestoredAfterARestart) {
    find<QRadioButton>("TengxunRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市\n宁波市,温州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮\n\"酒店\"; 宾馆");
    find<QLineEdit>("excludeEdit")->setText("加盟 招商");
    find<QLineEdit>("excludeEditAddr")->setText("=1+1");
    find<QCheckBox>("CheckBox1")->setChecked(true);
    find<QCheckBox>("CheckBox2")->setChecked(true);
    find<QCheckBox>("CheckBox3")->setChecked(false);
    settings.keyEdit()->setText("KEPT1-BYTHE-DIALO-G0000-00000-00000");
    settings.saveBtnClick();
    window->show();
    window->close();
    window.reset();

    TForm3 cities(dir.path());
    TForm5 restartedSettings(dir.filePath("app"));
    TForm1 restarted;
    restarted.setDialogs(&cities, &restartedSettings);
    EXPECT_EQ(restarted.selectedProvider(), 5);
    EXPECT_EQ(restarted.cityMemoText(), "杭州市\n宁波市,温州市");
    EXPECT_EQ(restarted.keywordMemoText(), "餐饮\n\"酒店\"; 宾馆");
    EXPECT_EQ(restarted.titleExcludeText(), "加盟 招商");
    EXPECT_EQ(restarted.addressExcludeText(), "=1+1");
    EXPECT_TRUE(restarted.noLandline());
    EXPECT_TRUE(restarted.requireContact());
    EXPECT_FALSE(restarted.countyLevel());
    EXPECT_EQ(restartedSettings.key(), "KEPT1-BYTHE-DIALO-G0000-00000-00000") << "the dialog's settings are untouched";

    // A file without the window's section gives the initial state.
    EXPECT_EQ(loadSavedInputs(dir.filePath("none.ini")), SavedInputs());
}

// Closing the window during a run ends the run as 停止 does: the task that
// was open is in the run report as stopped, with what it accepted, so the
// report counts every stored record.
TEST_F(DeskTest, ClosingMidRunRecordsTheOpenTaskAsStopped) {
    FakeMapServices services;
    QList<FakePoi> pois;
    for (int i = 0; i < 60; ++i)
        pois.append(
            {QStringLiteral("店%1").arg(i), QStringLiteral("1390000%1").arg(1000 + i), "路", 120.1, 30.2});
    services.setPois("一号市", "餐饮", pois);
    services.setPois("二号市", "餐饮", pois);
    services.setLatencyMs(150);
    Endpoints hosts;
    hosts.tianditu = services.baseUrl();
    setEndpoints(hosts);
    struct Restore {
        ~Restore() { setEndpoints(Endpoints()); }
    } restore;

    WindowRun w(*window, *store, dir.path());
    find<QRadioButton>("TianRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市\n二号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    find<QCheckBox>("CheckBox3")->setChecked(false);
    window->show();
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_TRUE(w.run.isRunning());
    ASSERT_TRUE(waitUntil([&] { return w.records.count() > 0; }, 20000));
    EXPECT_TRUE(w.run.isRunning()) << "the first task is still open";

    window->close();
    EXPECT_FALSE(w.run.isRunning());
    const QList<DBconn::TaskRow> rows = store->taskRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().outcome, "stopped");
    qint64 accepted = 0;
    for (const DBconn::TaskRow& r : rows)
        accepted += r.accepted;
    EXPECT_EQ(accepted, w.records.count()) << "the report counts every stored record";
}

// The export name: the suffix is added before the question about replacing,
// so the question names the file that would be written; names that are not
// file names are refused and asked for again.
TEST_F(DeskTest, ExportNamesGetTheirSuffixFirstAndMustBeFileNames) {
    RecordStore records(store->path());
    records.insert(record("店一"));
    QFile existing(dir.filePath("qmr.db.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    QStringList answers = {dir.filePath("qmr.db"), dir.filePath("*"), dir.filePath("采集结果")};
    int asked = 0;
    window->setSaveFileAsker([&](ExportFormat, const QString&) {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    QuestionCapture questions;
    questions.answers = {false};
    SeverityCapture messages;
    window->exportClick(ExportFormat::Csv);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(questions.questions, QStringList{"qmr.db.csv 已存在。您想要替换它吗？"});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep me") << "否 keeps the file";
    EXPECT_TRUE(QFile::exists(dir.filePath("qmr.db"))) << "the store itself was never in question";
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_TRUE(messages.messages[0].startsWith("“*”不是有效的文件名")) << messages.messages[0].toStdString();
    EXPECT_TRUE(messages.warnings[0]);
    EXPECT_TRUE(messages.messages[1].startsWith("导出完成，共1条")) << messages.messages[1].toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("采集结果.csv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("*.csv")));

    const struct {
        const char* chosen;
        const char* file; // empty: refused
    } cases[] = {
        {"/d/out", "/d/out.csv"},
        {"/d/out.CSV", "/d/out.CSV"},
        {"/d/qmr.db", "/d/qmr.db.csv"},
        {"/d/a b.csv", "/d/a b.csv"},
        {"/d/*", ""},
        {"/d/a?b", ""},
        {"/d/a:b", ""},
        {"/d/a|b", ""},
        {"/d/", ""},
        {"/d/..", ""},
        {"/d/out.", ""},
        {"/d/out ", ""},
        {"/d/a\tb", ""},
        {"/d/a<b>", ""},
    };
    for (const auto& c : cases) {
        QString refusal;
        const QString file = exportTargetFile(QString::fromUtf8(c.chosen), ".csv", &refusal);
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.chosen;
        EXPECT_EQ(refusal.isEmpty(), !file.isEmpty()) << c.chosen;
    }
}

// A refusal at start-up (the store in use by a second program) carries the
// warning icon.
TEST(DeskStartup, ARefusalIsAWarning) {
    QTemporaryDir root;
    StartupEnvironment env{root.path(), root.filePath("xdg"), root.path(), root.filePath("qmr.db")};
    QString error;
    const std::unique_ptr<StoreLock> held = StoreLock::acquire(env.storePath, &error);
    ASSERT_TRUE(held) << error.toStdString();
    SeverityCapture messages;
    const StartupResult r = runStartup(env);
    EXPECT_FALSE(r.proceed);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.warnings, QList<bool>{true}) << messages.messages[0].toStdString();
}

// 参数设置 and the settings dialog are locked while a run goes on.
TEST_F(DeskTest, SettingsAreLockedDuringARun) {
    auto* button12 = find<QPushButton>("Button12");
    settings.show();
    window->setRunning(true);
    EXPECT_FALSE(button12->isEnabled());
    EXPECT_FALSE(settings.isEnabled());
    EXPECT_EQ(button12->toolTip(), "采集进行中，停止采集后才能修改参数");
    window->setRunning(false);
    EXPECT_TRUE(button12->isEnabled());
    EXPECT_TRUE(settings.isEnabled());
    settings.hide();
}
