// The main window on the offscreen platform: captions, texts and initial
// states of the controls, the grid's layout, the count label and status
// panels as intake and run control drive them, the settings and city
// buttons, the export buttons, and the order in which ticked and typed cities
// are queued.
#include "app/MainWindow.h"
#include "providers/ProviderTable.h"
#include "app/AppInfo.h"
#include "app/MainWindowStatusBar.h"
#include "app/RunControl.h"
#include "app/RunEndNotice.h"
#include "app/UserMessages.h"
#include "dialogs/CityTreeWidget.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/RunReportDialog.h"
#include "dialogs/RunReportModel.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "export/ExportResult.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "support/Sqlite.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tasks/TaskList.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/common/TestSupport.h"
#include "tests/fakes/FakeMapServices.h"
#include "app/RunQuestions.h"
#include "support/Questions.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Messages with the severity they were shown with.
struct SeverityCapture {
    // Each shown message adds one entry to both lists, so warnings[i] tells whether messages[i]
    // was shown with the Warning severity. The severity is read inside the handler, while that
    // message is being shown. The handler in place before is kept so that the destructor can put
    // it back.
    SeverityCapture() {
        previous = setMessageHandler([this](const QString& text) {
            messages << text;
            warnings << (shownMessageSeverity() == MessageSeverity::Warning);
        });
    }
    // Putting the earlier handler back keeps a capture from outliving its test. Captures made in
    // nested scopes unwind in the reverse order of their making.
    ~SeverityCapture() { setMessageHandler(previous); }
    QStringList messages;
    QList<bool> warnings;
    MessageHandler previous;
};

// Whether this process holds a POSIX lock on the file, as /proc/locks (the
// kernel's own table, read like any other program would) says.
bool processHoldsLockOn(const QString& file) {
    // A file that cannot be stat'ed counts as not locked. Its inode number is what ties it to the
    // lines of /proc/locks.
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    // When the kernel table cannot be read, the answer is false. The assertions that rely on it
    // then fail instead of passing unchecked.
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // Both values are compared as decimal text, because that is how the table prints them.
    const QString pid = QString::number(::getpid());
    const QString inode = QString::number(qulonglong(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        // For the sample line, simplified() and split give f[1] "POSIX", f[4] "1234" and f[5]
        // "08:01:5678", and section(':', 2) takes "5678". A line matches only when the lock is
        // POSIX, the pid is this process and the inode is this file's.
        if (f.size() >= 6 && f[1] == "POSIX" && f[4] == pid && f[5].section(':', 2) == inode)
            return true;
    }
    return false;
}

// The endpoints of the fake services while a test lives.
struct FakeEndpoints {
    // Only the Tencent and Tianditu hosts point at the fake server. Every other host keeps the
    // value a default Endpoints gives it. The destructor resets all hosts, so later tests do not
    // reach a server that no longer exists.
    explicit FakeEndpoints(FakeMapServices& services) {
        Endpoints hosts;
        hosts.tencent = services.baseUrl();
        hosts.tianditu = services.baseUrl();
        setEndpoints(hosts);
    }
    ~FakeEndpoints() { setEndpoints(Endpoints()); }
};

// shops("店", 3) gives 店0, 店1 and 店2 with the phones 13800001000 to 13800001002, all at the same
// point. Within one call no two shops share a title or a phone.
QList<FakePoi> shops(const QString& prefix, int n) {
    QList<FakePoi> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("1380000%1").arg(1000 + i), "路", 120.1, 30.2});
    return out;
}

// A window with both dialogs over scratch folders, as main() wires it.
class MainWindowTest : public ::testing::Test {
protected:
    // The embedded city table goes into cityarea.txt in the scratch folder. The queueing test
    // later reads it from there with readCityTable. The store is created and initialised before
    // the window is given its path.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile table(dir.filePath("cityarea.txt"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(embeddedCityTable());
        table.close();
        store = std::make_unique<DBconn>(dir.filePath("qmr.db"));
        store->initDB();
        window.setDialogs(&cityDialog, &settings);
        window.setStorePath(store->path());
    }

    // A missing child is recorded as a non-fatal failure that names it, and nullptr comes back. A
    // caller that needs the child to exist adds its own ASSERT_NE, as the radio loop does.
    template <class W> W* find(const char* name) const {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // dir is declared first, so its path exists when cityDialog and settings are built from it.
    // Members are destroyed in reverse order: the dialogs go before window, and the scratch folder
    // is removed last.
    QTemporaryDir dir;
    std::unique_ptr<DBconn> store;
    TForm1 window;
    TForm3 cityDialog{dir.path()};
    TForm5 settings{dir.filePath("app")};
};

} // namespace

TEST_F(MainWindowTest, CaptionControlsAndInitialStates) {
    EXPECT_EQ(window.windowTitle(), "Vantorel V4.6.3");
    EXPECT_EQ(window.width(), 1105);
    // The height is derived from the offscreen screen's height by the rule that ScreenHeightRule
    // checks. The test therefore holds whatever screen size the platform reports.
    EXPECT_EQ(window.height(), TForm1::clientHeightForScreen(window.screen()->geometry().height()));

    struct Radio {
        const char* name;
        const char* text;
        int code;
    } radios[] = {{"GaodeRadioBtn", "高德地图", 1},   {"RadioBtn360", "360地图", 2},
                  {"BaiduRadioBtn", "百度地图", 3},   {"SogouRadioBtn", "搜狗地图", 4},
                  {"TengxunRadioBtn", "腾讯地图", 5}, {"TubaRadioBtn", "图吧", 6},
                  {"TianRadioBtn", "天地图", 7}};
    // Exactly one radio starts checked, the one with code 1.
    for (const Radio& r : radios) {
        auto* b = find<QRadioButton>(r.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(r.text));
        EXPECT_EQ(b->isChecked(), r.code == 1) << r.name;
    }
    EXPECT_EQ(window.selectedProvider(), 1);
    // Clicking each radio in turn makes selectedProvider report its code, from 1 to 7 in the
    // table's order.
    for (const Radio& r : radios) {
        find<QRadioButton>(r.name)->click();
        EXPECT_EQ(window.selectedProvider(), r.code) << r.name;
    }

    struct Box {
        const char* name;
        const char* text;
        bool checked;
    } boxes[] = {{"CheckBox1", "不要座机", false},
                 {"CheckBox2", "不要没有联系方式的数据", false},
                 {"CheckBox3", "采集到县级", true}};
    // Only 采集到县级 starts ticked; the accessors below agree with the boxes.
    for (const Box& b : boxes) {
        auto* box = find<QCheckBox>(b.name);
        EXPECT_EQ(box->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(box->isChecked(), b.checked) << b.name;
    }
    EXPECT_FALSE(window.noLandline());
    EXPECT_FALSE(window.requireContact());
    EXPECT_TRUE(window.countyLevel());

    struct Button {
        const char* name;
        const char* text;
        bool enabled;
    } buttons[] = {{"caiji", "开始采集", true},         {"stopBtn", "停止采集", false},
                   {"clearBtn", "清空", true},          {"Button12", "参数设置", true},
                   {"exportCsvBtn", "导出到CSV", true}, {"exportExcelBtn", "导出到Excel", true},
                   {"exportVcfBtn", "导出到vcf", true}, {"exportGeoJsonBtn", "导出到GeoJSON", true},
                   {"exportKmlBtn", "导出到KML", true}};
    // While the window is idle, stopBtn is the only button that is disabled.
    for (const Button& b : buttons) {
        auto* button = find<QPushButton>(b.name);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
    }

    for (const char* memo : {"cityMemo", "keywordMemo"})
        EXPECT_TRUE(find<QPlainTextEdit>(memo)->toPlainText().isEmpty()) << memo;
    for (const char* edit : {"excludeEdit", "excludeEditAddr"})
        EXPECT_TRUE(find<QLineEdit>(edit)->text().isEmpty()) << edit;
    EXPECT_EQ(find<LinkLabel>("selectCityLabel")->text(), "选择城市");
    EXPECT_EQ(find<QLabel>("resultNumLabel")->text(), "0");
    EXPECT_TRUE(find<QLabel>("resultNumLabel")->font().bold());
    EXPECT_EQ(find<QLabel>("resultNumLabel")->font().pointSize(), 12);

    QStringList labels;
    for (const QLabel* l : window.findChildren<QLabel*>())
        labels << l->text();
    // The texts of all QLabel children are gathered and checked by containment. Label order and
    // extra labels therefore do not matter.
    for (const char* text :
         {"输入或选择城市", "（多个城市一行一个）", "输入行业关键词，如：餐饮", "(一行一个)",
          "标题排除的词，多个词的用空格分开", "地址排除的词，多个词的用空格分开", "成功采集条数："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

    // Panels 0 and 1 give way to the progress panel on a narrow window.
    auto* status = find<MainWindowStatusBar>("StatusBar1");
    // Each row adds up to the bar's width. For example, 347+347+50+361 is 1105. Going from 1105 to
    // 960, panels 0 and 1 each lose 72 while the progress panel loses only 1. Panel 2 stays at 50
    // every time.
    const struct {
        int width;
        std::array<int, 4> panels;
    } statusCases[] = {{1600, {400, 400, 50, 750}}, {1105, {347, 347, 50, 361}}, {960, {275, 275, 50, 360}}};
    for (const auto& c : statusCases) {
        status->resize(c.width, status->height());
        for (int panel = 0; panel < 4; ++panel) {
            // Every panel is still empty before any run or intake.
            EXPECT_EQ(status->panelText(panel), "");
            EXPECT_EQ(status->panelRect(panel).width(), c.panels[panel]) << c.width << " panel " << panel;
        }
    }
}

TEST_F(MainWindowTest, ScreenHeightRule) {
    // The pairs at 749 and 750 pin the boundary: screens lower than 750 get 500, and from 750 up
    // they get 658.
    const std::pair<int, int> cases[] = {{600, 500}, {749, 500}, {750, 658}, {1080, 658}};
    for (const auto& [screen, height] : cases)
        EXPECT_EQ(TForm1::clientHeightForScreen(screen), height) << screen;
}

TEST_F(MainWindowTest, GridShowsTenHeadersAndNoSelectedCell) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* grid = window.grid();
    ASSERT_EQ(grid->objectName(), "StringGrid1");
    // The model has 11 columns. Column 0 is hidden, which leaves the ten headers below, so those
    // headers are indexed with c - 1.
    ASSERT_EQ(grid->model()->columnCount(), 11);
    EXPECT_TRUE(grid->isColumnHidden(0));
    const QStringList headers{"编号", "标题名称", "手机",   "座机", "地址",
                              "城市", "关键字",   "数据源", "坐标", "来源网址"};
    // At the design size the columns keep their design widths and share
    // the rest of the grid's width, 坐标 and 来源网址 the most.
    window.resize(TForm1::kClientWidth, TForm1::kClientHeight);
    QApplication::processEvents();
    // These are the design widths, 1070 in total. Each visible column may grow by at most 5 over
    // its own width, except 坐标 and 来源网址, which may grow by 60.
    const int widths[] = {50, 180, 150, 150, 150, 90, 90, 50, 70, 90};
    int total = 0;
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c - 1]);
        EXPECT_FALSE(grid->isColumnHidden(c));
        EXPECT_GE(grid->columnWidth(c), widths[c - 1]) << c;
        const bool favoured = c == ResultModel::CoordinatesColumn || c == ResultModel::UrlColumn;
        EXPECT_LE(grid->columnWidth(c), widths[c - 1] + (favoured ? 60 : 5)) << c;
        total += grid->columnWidth(c);
    }
    EXPECT_EQ(total, grid->viewport()->width()) << "no unused strip at the right";
    EXPECT_GE(grid->columnWidth(ResultModel::CoordinatesColumn), 70 + 10) << "坐标 gets the spare width first";
    // Rows are a fixed 22 pixels high and cannot be resized by dragging.
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // No horizontal scroll bar appears, because the columns fill the viewport exactly.
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(grid->currentIndex().isValid());
    // The grid sits between the banner and the 237-pixel control panel.
    EXPECT_EQ(grid->geometry().top(), 57);
    EXPECT_EQ(window.findChild<QWidget*>("Panel1")->height(), 237);
    // The updater's version is the one in the window title, without the leading V.
    EXPECT_TRUE(window.updater().configured());
    EXPECT_EQ(window.updater().version(), "4.6.3");
}

TEST_F(MainWindowTest, IntakeDrivesTheCountLabelAndStatusPanelOne) {
    // With a null store, the intake keeps its records only in the model.
    RecordIntake intake(window.resultModel(), window, nullptr);
    window.setIntake(&intake);
    auto* label = find<QLabel>("resultNumLabel");

    // The keyword keeps the trailing blank that run tasks give it.
    intake.addRowToTable("店一", "13800138000", "路一号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1");
    // cell takes the column first and then the row. Column 2 is 标题名称, and row 1 holds the first
    // record.
    EXPECT_EQ(window.resultModel().cell(2, 1), "店一");

    // A filtered record leaves the count and says why in panel 1.
    find<QCheckBox>("CheckBox2")->setChecked(true);
    EXPECT_TRUE(window.requireContact());
    // The empty mobile, with 不要没有联系方式的数据 ticked, makes this record filtered rather than counted.
    intake.addRowToTable("店二", "", "路二号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1");
    EXPECT_FALSE(window.statusText(1).isEmpty());
    EXPECT_EQ(window.statusText(0), "");

    // The de-duplication mode is read from the settings dialog at once.
    EXPECT_FALSE(window.phoneDedup());
    // Ticking the dialog's radioButton4 switches phoneDedup on at once, without a save.
    settings.radioButton4()->setChecked(true);
    EXPECT_TRUE(window.phoneDedup());
    // 店三 differs from 店一 in title and address but has the same phone, so phone mode drops it.
    intake.addRowToTable("店三", "13800138000", "路三号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1") << "same phone: a duplicate in phone mode";

    // Clearing the results brings the count label back to 0.
    intake.clearResults();
    EXPECT_EQ(label->text(), "0");
}

TEST_F(MainWindowTest, RunningAndIdleStatesAndStatusPanels) {
    auto* caiji = find<QPushButton>("caiji");
    auto* stop = find<QPushButton>("stopBtn");
    auto* clear = find<QPushButton>("clearBtn");
    window.setRunning(true);
    EXPECT_EQ(caiji->text(), "正在采集");
    EXPECT_FALSE(caiji->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(clear->isEnabled()) << "清空 cannot be pressed during a run";
    window.setRunning(false);
    EXPECT_EQ(caiji->text(), "开始采集");
    EXPECT_TRUE(caiji->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(clear->isEnabled());

    window.setStatusText(0, "正在采集：杭州市 餐饮");
    window.setStatusText(1, "过滤");
    // Only four panels exist, so index 7 is ignored, and the texts of panels 0 and 1 are left as
    // set.
    window.setStatusText(7, "ignored");
    EXPECT_EQ(window.statusText(0), "正在采集：杭州市 餐饮");
    EXPECT_EQ(window.statusText(1), "过滤");
}

TEST_F(MainWindowTest, StartStopAndSettingsThroughRunControl) {
    RecordIntake intake(window.resultModel(), window, nullptr);
    // No browsers are given, so only providers that need none can start.
    RunControl run(window, window, *store, intake, nullptr, nullptr, dir.path());
    window.setRunControl(&run);
    window.setIntake(&intake);
    auto* caiji = find<QPushButton>("caiji");
    auto* stop = find<QPushButton>("stopBtn");
    test::MessageCapture messages;

    // With both memos empty, the click only shows the prompt to choose a city.
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{"请选择城市或者输入城市"});
    EXPECT_FALSE(run.isRunning());

    // Tencent with a 9-character key: the settings dialog opens, no run, and
    // the default key is not filled in.
    find<QRadioButton>("TengxunRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    settings.keyEdit()->setText(" 123456789 ");
    messages.messages.clear();
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{"请先在参数设置中填写腾讯地图Key"});
    EXPECT_TRUE(settings.isVisible());
    // The key is left exactly as typed, blanks included: trimming for the check does not write
    // back into the field.
    EXPECT_EQ(settings.key(), " 123456789 ");
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(caiji->text(), "开始采集");
    settings.hide();

    // Tianditu has no start page: the window switches to running at once.
    find<QRadioButton>("TianRadioBtn")->click();
    // The city and keyword typed for the Tencent attempt are still in the memos.
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_TRUE(run.isRunning());
    EXPECT_EQ(caiji->text(), "正在采集");
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(window.statusText(0), "正在采集：杭州市 餐饮");
    // Stopping brings back the idle captions and writes 已停止 into panel 0.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(caiji->text(), "开始采集");
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(window.statusText(0), "已停止");
}

TEST_F(MainWindowTest, SettingsButtonFillsTheDefaultKeyOnlyIntoAnEmptyField) {
    EXPECT_EQ(window.tencentKey(), "");
    // When the key field is empty, the settings button fills in the default key as it shows the
    // dialog.
    QTest::mouseClick(find<QPushButton>("Button12"), Qt::LeftButton);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(window.tencentKey(), TForm5::kDefaultKey);
    settings.hide();

    settings.keyEdit()->setText(" MY-KEY ");
    // Button12Click acts like a click on the button. A key already typed is kept as it is, blanks
    // included.
    window.Button12Click();
    EXPECT_EQ(window.tencentKey(), " MY-KEY ");
    settings.hide();

    // Run control's showing leaves an empty field empty.
    settings.keyEdit()->clear();
    // showSettings, the path that run control uses, shows the dialog without filling in a key.
    window.showSettings();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(window.tencentKey(), "");
}

TEST_F(MainWindowTest, SelectCityLinkShowsTheCityDialog) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Nothing is ticked yet, so selectedCities(true) comes back empty.
    EXPECT_TRUE(window.selectedCities(true).isEmpty());
    QTest::mouseClick(find<LinkLabel>("selectCityLabel"), Qt::LeftButton);
    EXPECT_TRUE(cityDialog.isVisible());
    // The tree holds more than one top-level item, read from the table written in SetUp.
    EXPECT_GT(cityDialog.treeView()->topLevelItemCount(), 1);
}

TEST_F(MainWindowTest, ExportAsksForNoFileWhenNothingIsStored) {
    int asked = 0;
    // The asker counts its calls. With nothing stored it must never be reached.
    window.setSaveFileAsker([&](ExportFormat, const QString&) {
        ++asked;
        return dir.filePath("out.csv");
    });
    test::MessageCapture messages;
    QTest::mouseClick(find<QPushButton>("exportCsvBtn"), Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{nothingToExportText()});
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.csv")));
}

TEST_F(MainWindowTest, ExportWritesEveryStoredRecordToTheChosenFile) {
    {
        // The records are inserted through a RecordStore that goes out of scope before any export
        // runs.
        RecordStore records(store->path());
        StoredRecord r;
        r.title = "店一";
        r.mobile = "13800138000";
        r.city = "杭州市";
        records.insert(r);
        r.title = "店二";
        records.insert(r);
    }
    struct Case {
        const char* button;
        ExportFormat format;
        const char* file;
    } cases[] = {{"exportCsvBtn", ExportFormat::Csv, "out"},
                 {"exportExcelBtn", ExportFormat::Xlsx, "out.xlsx"},
                 {"exportVcfBtn", ExportFormat::Vcf, "out.vcf"}};
    // Each button hands its own format to the asker. The CSV case answers "out" without a suffix,
    // and that name is checked below as out.csv.
    for (const Case& c : cases) {
        ExportFormat askedFor{};
        window.setSaveFileAsker([&](ExportFormat format, const QString&) {
            askedFor = format;
            return dir.filePath(QString::fromLatin1(c.file));
        });
        test::MessageCapture messages;
        QTest::mouseClick(find<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(askedFor, c.format) << c.button;
        ASSERT_EQ(messages.messages.size(), 1) << c.button;
        EXPECT_TRUE(messages.messages[0].contains("共2条")) << messages.messages[0].toStdString();
    }
    // A name typed without its suffix gets it.
    QFile csv(dir.filePath("out.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains("店一"));
    EXPECT_TRUE(text.contains("店二"));
    EXPECT_GT(QFileInfo(dir.filePath("out.xlsx")).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath("out.vcf")).size(), 0);

    // Cancelling the file dialog writes nothing and says nothing.
    window.setSaveFileAsker([](ExportFormat, const QString&) { return QString(); });
    test::MessageCapture messages;
    window.exportClick(ExportFormat::Csv);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// The map buttons write only records with a point and say how many were
// left out; the settings check box adds the WGS-84 columns to CSV.
TEST_F(MainWindowTest, MapExportsCountRecordsWithoutPointsAndTheWgs84BoxReachesCsv) {
    {
        RecordStore records(store->path());
        StoredRecord r;
        r.title = "高德店";
        r.city = "杭州市";
        r.dataSource = "高德";
        r.x = "120.1551";
        r.y = "30.2741";
        records.insert(r);
        // The second record copies the first but has no coordinates, so the map exports write one
        // record and report the other as left out.
        r.title = "搜狗店";
        r.dataSource = "搜狗";
        r.x.clear();
        r.y.clear();
        records.insert(r);
    }
    const struct {
        const char* button;
        ExportFormat format;
        const char* file;
    } cases[] = {{"exportGeoJsonBtn", ExportFormat::GeoJson, "map.geojson"},
                 {"exportKmlBtn", ExportFormat::Kml, "map.kml"}};
    // The suggested name already carries the format's suffix. The answer "map" gets .geojson or
    // .kml appended, which gives the file checked below.
    for (const auto& c : cases) {
        ExportFormat askedFor{};
        window.setSaveFileAsker([&](ExportFormat format, const QString& suggested) {
            askedFor = format;
            EXPECT_TRUE(suggested.endsWith(QFileInfo(c.file).suffix())) << suggested.toStdString();
            return dir.filePath("map"); // typed without its suffix
        });
        test::MessageCapture messages;
        QTest::mouseClick(find<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(askedFor, c.format) << c.button;
        ASSERT_EQ(messages.messages.size(), 1) << c.button;
        EXPECT_TRUE(messages.messages[0].contains("共1条") && messages.messages[0].contains("另有1条没有坐标"))
            << messages.messages[0].toStdString();
        EXPECT_GT(QFileInfo(dir.filePath(c.file)).size(), 0) << c.file;
    }

    // csvHeader exports to the given name and returns the file's first line, trimmed. The
    // completion message goes to a capture, so nothing is shown.
    auto csvHeader = [&](const char* name) {
        window.setSaveFileAsker([&](ExportFormat, const QString&) { return dir.filePath(name); });
        test::MessageCapture messages;
        window.exportClick(ExportFormat::Csv);
        QFile csv(dir.filePath(name));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(csv.readLine()).trimmed();
    };
    EXPECT_FALSE(csvHeader("plain.csv").contains("WGS-84"));
    // The WGS-84 box is read at export time. Ticking it without a save changes the next CSV.
    settings.wgs84CheckBox()->setChecked(true);
    EXPECT_TRUE(csvHeader("wgs.csv").endsWith("WGS-84经度,WGS-84纬度"));
}

TEST_F(MainWindowTest, TickedCitiesAreQueuedBeforeTypedOnes) {
    window.show();
    cityDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cityDialog));
    // Tick 石家庄市 and 唐山市 of 河北省 with real clicks on their boxes.
    QTreeWidgetItem* hebei = cityDialog.treeView()->findItems("河北省", Qt::MatchExactly).front();
    // The province is expanded so that its children are laid out and have check box rectangles to
    // click.
    hebei->setExpanded(true);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* city = hebei->child(i);
        // Scrolling first keeps each box inside the viewport, so the click at its centre lands on
        // it.
        cityDialog.treeView()->scrollToItem(city);
        QTest::mouseClick(cityDialog.treeView()->viewport(), Qt::LeftButton, {},
                          cityDialog.treeView()->checkBoxRect(city).center());
    }
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");

    struct Case {
        const char* radio;
        int code;
        QStringList cities;
    } cases[] = {{"BaiduRadioBtn", 3, {"河北省 石家庄市", "河北省 唐山市", "杭州市"}},
                 {"GaodeRadioBtn", 1, {"石家庄市", "唐山市", "杭州市"}}};
    for (const Case& c : cases) {
        find<QRadioButton>(c.radio)->click();
        TaskListBuilder builder;
        ASSERT_TRUE(builder.readInputs(window, providerTraits(c.code), nullptr));
        EXPECT_EQ(builder.cityList(), c.cities) << c.radio;
        QStringList table;
        // The table is read from the file that SetUp wrote.
        ASSERT_TRUE(readCityTable(dir.filePath("cityarea.txt"), table));
        const TaskExpansion e = builder.expand(providerTraits(c.code), window.countyLevel(), table);
        // The first city becomes the current task and is not queued again.
        EXPECT_EQ(e.currentCity, c.cities[0]);
        EXPECT_EQ(e.currentKeyword, "餐饮");
        ASSERT_FALSE(e.queued.isEmpty());
        // Gaode queues whole cities only: the second ticked city comes next.
        if (c.code == 1) {
            // Queued tasks are texts split by "@@@" whose first part is the city. In 唐山市@@@@@@餐饮
            // the part between city and keyword is empty.
            EXPECT_EQ(e.queued, (QStringList{"唐山市@@@@@@餐饮", "杭州市@@@@@@餐饮"}));
        }
        else
            EXPECT_TRUE(e.queued.front().startsWith("河北省 石家庄市@@@")) << e.queued.front().toStdString();
    }

    // A ticked city typed as well, and a keyword typed twice: every task
    // once, in its first place.
    find<QPlainTextEdit>("cityMemo")->setPlainText("唐山市\n杭州市\n石家庄市");
    // The second keyword differs only by its trailing blank, and it must not add a second task per
    // city.
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮\n餐饮 ");
    for (const Case& c : cases) {
        find<QRadioButton>(c.radio)->click();
        TaskListBuilder builder;
        ASSERT_TRUE(builder.readInputs(window, providerTraits(c.code), nullptr));
        QStringList table;
        ASSERT_TRUE(readCityTable(dir.filePath("cityarea.txt"), table));
        const TaskExpansion e = builder.expand(providerTraits(c.code), window.countyLevel(), table);
        // Equal sizes of the set and the list mean no task is queued twice.
        EXPECT_EQ(QSet<QString>(e.queued.begin(), e.queued.end()).size(), e.queued.size()) << c.radio;
        EXPECT_FALSE(e.queued.contains(wholeCityTask(e.currentCity, e.currentKeyword))) << c.radio;
        // section(' ', -1) drops a province prefix, so Baidu's 河北省 石家庄市 and Gaode's 石家庄市 compare
        // as the same city.
        QSet<QString> cities{e.currentCity.section(' ', -1)};
        for (const QString& task : e.queued)
            cities.insert(task.section("@@@", 0, 0).section(' ', -1));
        EXPECT_EQ(cities, (QSet<QString>{"石家庄市", "唐山市", "杭州市"})) << c.radio;
        if (c.code == 1) {
            // Typing cities that are already ticked leaves Gaode's queue unchanged. The first
            // places are 石家庄市, 唐山市 and 杭州市, and 石家庄市 is the current task.
            EXPECT_EQ(e.queued, (QStringList{"唐山市@@@@@@餐饮", "杭州市@@@@@@餐饮"}));
        }
    }
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram) {
    window.show();
    bool closed = false;
    QObject::connect(&window, &TForm1::closed, [&] { closed = true; });
    // An idle window accepts the close, and the closed signal has fired by the time close()
    // returns.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, StoreErrorsOfRunControlAreShownNotThrown) {
    // The folder in this path does not exist, so every use of this store fails to open it.
    DBconn broken(dir.filePath("no/such/folder/qmr.db"));
    RecordIntake intake(window.resultModel(), window, nullptr);
    RunControl run(window, window, broken, intake, nullptr, nullptr, dir.path());
    window.setRunControl(&run);
    SeverityCapture messages;
    // 清空 against the broken store gives one warning naming its path, and no exception reaches the
    // test.
    QTest::mouseClick(find<QPushButton>("clearBtn"), Qt::LeftButton);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0],
              "无法打开数据库文件（文件夹不存在或没有权限）（文件：" + broken.path() + "）。");
    EXPECT_TRUE(messages.warnings[0]);

    // A start that fails half-way (the queue cannot be written) does not
    // leave the window running.
    find<QRadioButton>("TianRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    // The start fails after the inputs pass their checks. Its message has the 采集已停止 prefix, and
    // the window ends up idle again.
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_TRUE(messages.messages[1].startsWith("采集已停止：无法打开数据库文件")) << messages.messages[1].toStdString();
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(find<QPushButton>("caiji")->text(), "开始采集");
    EXPECT_TRUE(find<QPushButton>("caiji")->isEnabled());
    EXPECT_TRUE(window.statusText(0).startsWith("采集已停止：无法打开数据库文件"));
}

// The store keeps its locks through the export dialog: listing the program
// folder must not open qmr.db, -wal or -shm (closing any descriptor of a
// file drops every POSIX lock the process holds on it, and another program
// would then delete the running store's log).
TEST_F(MainWindowTest, ExportDialogOnTheProgramFolderLeavesTheStoreLocksHeld) {
    // The test can only run where a sqlite3 executable is on the search path.
    const QString sqlite = QStandardPaths::findExecutable("sqlite3");
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 (the second program) is not installed";
    RecordStore records(store->path());
    StoredRecord r;
    r.title = "店一";
    r.mobile = "13800138000";
    records.insert(r);
    // After the insert, the store's -wal log and -shm shared-memory file lie beside it in the
    // folder the dialog will list.
    const QString wal = store->path() + "-wal";
    const QString shm = store->path() + "-shm";
    ASSERT_TRUE(QFile::exists(wal));
    ASSERT_TRUE(processHoldsLockOn(shm)) << "the store holds its shared-memory lock";

    // The dialog is made to open on the folder that holds the store and its two side files.
    window.setExportFolder(dir.path());
    window.show();
    QString walType;
    bool sawDialog = false;
    // The single-shot timer fires inside the dialog's own event loop, while exportClick is still
    // waiting. If the dialog is not found, the ASSERT only leaves the lambda; sawDialog stays
    // false and the later check fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = window.findChild<QFileDialog*>("exportDialog");
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        auto* files = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        // The listing is complete once every file has its type (the step
        // that would read the files).
        test::waitUntil(
            [&] {
                // A file counts as listed once its index is valid and its type text is not empty.
                const QModelIndex index = files->index(wal);
                walType = index.isValid() ? files->type(index) : QString();
                return !walType.isEmpty() && files->index(shm).isValid();
            },
            10000);
        // The extra pause gives any reading of the listed files time to happen before the lock is
        // checked.
        QTest::qWait(300);
        // Rejecting the dialog cancels the export, so nothing is written.
        dialog->reject();
    });
    window.exportClick(ExportFormat::Csv);
    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(walType, "DB-WAL 文件") << "types come from the name alone";
    EXPECT_TRUE(processHoldsLockOn(shm)) << "the dialog dropped the store's lock";

    // A second program reads the store and ends: it must not take the log
    // away from under the running one.
    QProcess reader;
    // The second program opens the store, prints the count of ditudata rows and exits.
    reader.start(sqlite, {store->path(), "SELECT count(*) FROM ditudata;"});
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), "1");
    EXPECT_TRUE(QFile::exists(wal)) << "the second program deleted the store's log";
    r.title = "店二";
    // The running store can still write after the other program has ended, and the count of 2
    // shows both records.
    EXPECT_NO_THROW(records.insert(r));
    EXPECT_EQ(records.count(), 2);
    // The folder chosen last is where the next dialog opens.
    EXPECT_EQ(window.exportFolder(), dir.path());
}

// A store that fails during a run: one message, the run stopped, the status
// saying why in plain words, and the window ready for the next start.
TEST_F(MainWindowTest, AStoreErrorMidRunStopsTheRunOnceAndLeavesTheWindowUsable) {
    RecordStore records(store->path());
    RecordIntake intake(window.resultModel(), window, &records);
    // Tianditu needs no browser, so the run starts with null browsers.
    RunControl run(window, window, *store, intake, nullptr, nullptr, dir.path());
    window.setRunControl(&run);
    window.setIntake(&intake);
    find<QRadioButton>("TianRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    auto* caiji = find<QPushButton>("caiji");
    QTest::mouseClick(caiji, Qt::LeftButton);
    ASSERT_TRUE(run.isRunning());
    // The first record is stored while the table still exists.
    intake.addRowToTable("店一", "13800138000", "路", "杭州市", "餐饮 ", "", "", "");

    {
        // A separate connection drops the table, inside its own scope, so the next inserts fail.
        Database other(store->path());
        other.exec("DROP TABLE ditudata");
    }
    SeverityCapture messages;
    // Both inserts meet the dropped table, yet only one message is shown.
    intake.addRowToTable("店二", "13800138001", "路", "杭州市", "餐饮 ", "", "", "");
    intake.addRowToTable("店三", "13800138002", "路", "杭州市", "餐饮 ", "", "", "");
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join("\n").toStdString();
    EXPECT_TRUE(messages.messages[0].startsWith("采集已停止：")) << messages.messages[0].toStdString();
    // plainMessageText turns the raw SQLite text into a sentence that names the store's path and
    // drops the statement part.
    const QString shown = plainMessageText(messages.messages[0], store->path());
    EXPECT_FALSE(shown.contains("statement")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(store->path())) << shown.toStdString();
    EXPECT_TRUE(messageReportsError(shown));
    EXPECT_FALSE(run.isRunning());
    // Panel 0 shows the same plain text as the message.
    EXPECT_EQ(window.statusText(0), shown);
    EXPECT_TRUE(caiji->isEnabled());
    EXPECT_FALSE(find<QPushButton>("stopBtn")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("clearBtn")->isEnabled());

    // The next start works.
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_TRUE(run.isRunning());
    QTest::mouseClick(find<QPushButton>("stopBtn"), Qt::LeftButton);
    EXPECT_EQ(window.statusText(0), "已停止");
}

// After a restart the grid and the count show what the store holds, new
// records are numbered on, and the export has the same records (keywords
// without the task's trailing blank).
TEST_F(MainWindowTest, RestartShowsStoredRecordsAndExportsMatch) {
    {
        // The first session lives in its own scope. Its intake and store are gone before the
        // restarted window is built.
        RecordStore records(store->path());
        RecordIntake first(window.resultModel(), window, &records);
        first.addRowToTable("店一", "13800138000", "路一号", "杭州市", "餐饮 ", "", "", "");
        first.addRowToTable("店二", "13800138001", "路二号", "杭州市", "餐饮 ", "", "", "");
    }
    ResultModel model;
    TForm1 restarted(&model);
    restarted.setDialogs(&cityDialog, &settings);
    restarted.setStorePath(store->path());
    RecordStore records(store->path());
    RecordIntake intake(model, restarted, &records);
    restarted.setIntake(&intake);
    // Once the intake is set, the count and the grid show the two records already in the store.
    EXPECT_EQ(restarted.findChild<QLabel*>("resultNumLabel")->text(), "2");
    EXPECT_EQ(model.cell(ResultModel::TitleColumn, 2), "店二");
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, 2), "2");
    EXPECT_EQ(restarted.statusText(0), "") << "nothing is hidden";

    // The same listing again is a duplicate; a new one is number 3.
    intake.addRowToTable("店一", "13800138000", "路一号", "杭州市", "餐饮 ", "", "", "");
    // The repeat of 店一 is a duplicate and is not counted. 店三 is then numbered 3.
    intake.addRowToTable("店三", "13800138002", "路三号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(restarted.findChild<QLabel*>("resultNumLabel")->text(), "3");
    EXPECT_EQ(model.cell(ResultModel::NumberColumn, 3), "3");

    restarted.setSaveFileAsker([&](ExportFormat, const QString&) { return dir.filePath("all.csv"); });
    test::MessageCapture messages;
    restarted.exportClick(ExportFormat::Csv);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith("导出完成，共3条")) << messages.messages[0].toStdString();
    QFile csv(dir.filePath("all.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\n", Qt::SkipEmptyParts);
    // The file holds a header line and three record lines.
    ASSERT_EQ(lines.size(), 4);
    for (int row = 1; row <= 3; ++row) {
        // Splitting on commas works here because none of these cells contains a comma. Cell 0 is
        // the number, cell 1 the title and cell 6 the keyword.
        const QStringList cells = lines[row].trimmed().split(',');
        ASSERT_GE(cells.size(), 7);
        EXPECT_EQ(cells[0], model.cell(ResultModel::NumberColumn, row));
        EXPECT_EQ(cells[1], model.cell(ResultModel::TitleColumn, row));
        EXPECT_EQ(cells[6], "餐饮") << "the keyword's blank stays in the store only";
    }
}

// Errors in plain words: what SQLite and the system say becomes a Chinese
// sentence naming the file; other texts are left alone.
TEST(UserMessages, ErrorTextsBecomePlainSentences) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"采集已停止：数据库写入失败：database disk image is malformed (step of statement: INSERT INTO x VALUES(?))",
         "采集已停止：数据库写入失败：数据库文件已损坏（文件：/p/qmr.db）。"},
        {"导出失败：No such file or directory", "导出失败：文件或文件夹不存在（文件：/p/qmr.db）。"},
        {"Failed to open database \"/q/qmr.db\" : unable to open database file",
         "无法打开数据库文件（文件夹不存在或没有权限）（文件：/q/qmr.db）。"},
        {"disk I/O error (statement: PRAGMA journal_mode=WAL)",
         "读写磁盘时出错，数据库文件可能被其他程序改动或删除（文件：/p/qmr.db）。"},
        {"导出完成，共2条：/home/me/My Documents/a.csv", "导出完成，共2条：/home/me/My Documents/a.csv"},
        {"去重：Starbucks Coffee", "去重：Starbucks Coffee"},
        {"数据库文件 /p/qmr.db 中的表 ditudata 结构不兼容（缺少列 x），文件未作任何改动",
         "数据库文件 /p/qmr.db 中的表 ditudata 结构不兼容（缺少列 x），文件未作任何改动"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainMessageText(QString::fromUtf8(c.in), "/p/qmr.db"), QString::fromUtf8(c.out)) << c.in;

    // Failure and stop texts count as errors. A completion text and the nothing-to-export text do
    // not.
    EXPECT_TRUE(messageReportsError("导出失败：文件或文件夹不存在。"));
    EXPECT_TRUE(messageReportsError("采集已停止：浏览器组件已退出"));
    EXPECT_FALSE(messageReportsError("导出完成，共2条：/a.csv"));
    EXPECT_FALSE(messageReportsError("没有可导出的数据"));
}

// Run control with a browser that is there (so the provider is chosen) and
// never loads anything: the API services do without it.
struct WindowRun {
    // Members are built in declaration order. records exists before intake takes its address, and
    // both browsers exist before run takes theirs.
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

TEST_F(MainWindowTest, ARefusedKeyStopsTheRunAtItsFirstAnswerWithOneWarningAndOpensTheSettings) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("店", 3));
    FakeEndpoints hosts(services);
    WindowRun w(window, *store, dir.path());
    find<QRadioButton>("TengxunRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市\n二号市\n三号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮\n酒店");
    // The key is set in the wrong format, and the dialog is hidden so that its reopening by the
    // run can be seen.
    settings.keyEdit()->setText("WRONG-KEYXX-00000-11111-22222-33333");
    settings.hide();
    SeverityCapture messages;
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !messages.messages.isEmpty(); }, 20000));
    EXPECT_FALSE(w.run.isRunning());
    // The short wait lets events queued after the stop arrive, so a second warning would still be
    // counted.
    QTest::qWait(50);
    const QString expected = "腾讯地图拒绝了Key（key格式错误），请在参数设置中检查";
    EXPECT_EQ(messages.messages, QStringList{expected}) << "one warning, not one per task";
    EXPECT_EQ(messages.warnings, QList<bool>{true});
    EXPECT_EQ(window.statusText(0), "采集已停止：" + expected);
    EXPECT_TRUE(settings.isVisible()) << "a key problem opens 参数设置";
    // Only entries that begin with "tencent " are counted, and a single one means no later task
    // was asked.
    EXPECT_EQ(services.requestLog().filter("tencent ").size(), 1) << "stopped at the first answer";
    EXPECT_TRUE(window.runEndNotice()->isHidden()) << "a stopped run has no ending line";

    // The report names the refusal; the next run with the right key is
    // answered and ends quietly, both runs in the report.
    window.runReportClick();
    RunReportDialog* report = window.runReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    // Only the refused task of the stopped run is in the report.
    ASSERT_EQ(report->model().rowCount(), 1);
    EXPECT_EQ(report->model().index(0, RunReportModel::Outcome).data().toString(), "服务拒绝");

    // A fresh start, not a continuation of the stopped run.
    const QuestionHandler previous =
        setQuestionHandler([](const QString& text) { return !text.contains("提前停止"); });
    const auto restore = qScopeGuard([&] { setQuestionHandler(previous); });
    settings.keyEdit()->setText(FakeMapServices::validTencentKey());
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    messages.messages.clear();
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 20000));
    QTest::qWait(50);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("\n").toStdString();
    // One task with the three shops finishes with no message, only the status text.
    EXPECT_EQ(window.statusText(0), "已完成（共3条）");
    ASSERT_EQ(report->model().rowCount(), 2) << "the open report follows the run";
    EXPECT_EQ(report->model().index(1, RunReportModel::Outcome).data().toString(), "完成");
}

// Spare keys from the settings take over from a key that runs dry; when the
// last is gone the run stops, and 开始采集 offers to go on where it stopped,
// without asking a page twice.
TEST_F(MainWindowTest, SpareKeysTakeOverAndAStoppedRunIsContinuedFromTheStartButton) {
    const QString key1 = "TEAMA-KEY01-00000-11111-22222-XAAA1";
    const QString key2 = "TEAMA-KEY02-00000-11111-22222-XBBB2";
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("甲", 45));
    services.setPois("二号市", "餐饮", shops("乙", 3));
    // Each key may be used once per day, so each one answers a single page.
    services.setTencentKey(key1, {.dailyQuota = 1});
    services.setTencentKey(key2, {.dailyQuota = 1});
    FakeEndpoints hosts(services);
    WindowRun w(window, *store, dir.path());
    find<QRadioButton>("TengxunRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市\n二号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    settings.keyEdit()->setText(key1);
    settings.moreKeysEdit()->setPlainText(key2);
    SeverityCapture messages;
    QStringList questions;
    // Only the continue question counts here: the made-up cities are asked
    // about too, and answered yes.
    const QuestionHandler previous = setQuestionHandler([&](const QString& text) {
        if (text.contains("提前停止"))
            questions << text;
        return true;
    });
    const auto restore = qScopeGuard([&] { setQuestionHandler(previous); });
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 20000));
    QTest::qWait(50);
    // Two pages of 一号市, one per key, then none left.
    EXPECT_EQ(window.resultModel().rowCount(), 40);
    ASSERT_EQ(messages.messages.size(), 1);
    // Each key is named by the last four characters it ends with and the refusal it got.
    EXPECT_TRUE(messages.messages[0].contains("尾号AAA1（121 此key每日调用量已达到上限）；尾号BBB2（121"))
        << messages.messages[0].toStdString();
    EXPECT_TRUE(questions.isEmpty());

    // The next day.
    services.newTencentDay();
    services.setTencentKey(key1, {.dailyQuota = 100});
    messages.messages.clear();
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    // The two unfinished tasks are the rest of 一号市 and all of 二号市.
    EXPECT_TRUE(questions[0].contains("还有2个任务未完成")) << questions[0].toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 20000));
    QTest::qWait(50);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join("\n").toStdString();
    // Page 3 adds the last 5 of the 45, and 二号市 adds 3. That gives 40+5+3 = 48 rows.
    EXPECT_EQ(window.resultModel().rowCount(), 48);
    QStringList answered = services.tencentAnswered();
    answered.sort();
    // Pages 1 and 2 of 一号市 appear once each, so the continued run did not ask them again.
    EXPECT_EQ(answered, (QStringList{"一号市|餐饮|1", "一号市|餐饮|2", "一号市|餐饮|3", "二号市|餐饮|1"}));
    // Nothing is left to continue: the next start queues afresh.
    EXPECT_FALSE(w.run.stoppedEarlyRun());
}

TEST_F(MainWindowTest, ARunWithFailedTasksEndsWithTheFailureLineAndTheWayToItsReport) {
    FakeMapServices services;
    services.setPois("一号市", "餐饮", shops("店", 3));
    // 二号市 answers with HTTP 500. With county level off, each city is one task, so the run has two
    // tasks and one of them fails.
    services.setTianFault(0, FakeFault::Http500, "二号市");
    FakeEndpoints hosts(services);
    WindowRun w(window, *store, dir.path());
    find<QRadioButton>("TianRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市\n二号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    find<QCheckBox>("CheckBox3")->setChecked(false);
    SeverityCapture messages;
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    // The ending line is hidden as soon as the run starts.
    EXPECT_TRUE(window.runEndNotice()->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 30000));
    QTest::qWait(50);

    // The 3 records come from 一号市. The failed 二号市 task gives both the 1-of-2 count and the reason.
    const QString line = "采集完成，共3条；2个任务中1个失败：服务器出错（HTTP 500）";
    EXPECT_EQ(window.statusText(0), line);
    ASSERT_FALSE(window.runEndNotice()->isHidden());
    EXPECT_EQ(window.runEndNotice()->line(), line);
    EXPECT_TRUE(messages.messages.isEmpty()) << "the line says it; no box in the way";
    // The link opens the run report with the failed task in it.
    QTest::mouseClick(window.runEndNotice()->reportLink(), Qt::LeftButton);
    RunReportDialog* report = window.runReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    // The failed task is the report's second row, after 一号市.
    ASSERT_EQ(report->model().rowCount(), 2);
    EXPECT_EQ(report->model().index(1, RunReportModel::Outcome).data().toString(), "网络失败：服务器出错（HTTP 500）");

    // The next run starts without the old line.
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    EXPECT_TRUE(window.runEndNotice()->isHidden());
    // Waiting here lets the second run end before the test's objects are destroyed.
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 30000));
}

TEST_F(MainWindowTest, TheStatusBarShowsProgressDuringARunAndKeepsTheRunTexts) {
    FakeMapServices services;
    for (const char* city : {"一号市", "二号市", "三号市"})
        services.setPois(city, "餐饮", shops(city, 2));
    // The 400 ms latency keeps each task open long enough for the 20 ms sampler to see the texts
    // in between.
    services.setLatencyMs(400);
    FakeEndpoints hosts(services);
    WindowRun w(window, *store, dir.path());
    find<QRadioButton>("TianRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("一号市\n二号市\n三号市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    find<QCheckBox>("CheckBox3")->setChecked(false);
    // The report is opened before the run, so it can be watched while rows arrive.
    window.runReportClick();
    RunReportDialog* report = window.runReport();
    int changes = 0;
    QObject::connect(&w.run, &RunControl::progressChanged, [&] { ++changes; });
    QStringList seen;
    QTimer sampler;
    // Each sample records a progress text only while the run goes on, and each distinct text only
    // once.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString text = window.statusText(MainWindowStatusBar::kProgressPanel);
        if (w.run.isRunning() && !seen.contains(text))
            seen << text;
    });
    sampler.start(20);
    QTest::mouseClick(find<QPushButton>("caiji"), Qt::LeftButton);
    EXPECT_EQ(window.statusText(0), "正在采集：一号市 餐饮") << "panel 0 keeps its run text";
    EXPECT_EQ(window.statusText(MainWindowStatusBar::kProgressPanel), "第1/3个任务 · 一号市 · 本次0条 · 剩余时间估算中")
        << "shown from the start";
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    ASSERT_NE(bar, nullptr);
    // The bar's maximum is the number of tasks and its value the number of tasks ended, 0 at the
    // start.
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->text(), "第1/3个任务 · 一号市 · 本次0条 · 剩余时间估算中");
    EXPECT_EQ(bar->toolTip(), bar->text()) << "the whole text, however narrow the bar";
    // The open report gets each task as it ends, while the run goes on.
    EXPECT_TRUE(test::waitUntil([&] { return report->model().rowCount() == 1 && w.run.isRunning(); }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return !w.run.isRunning(); }, 30000));
    sampler.stop();

    ASSERT_FALSE(seen.isEmpty());
    // While the second task runs, 本次2条 counts the two shops of 一号市.
    EXPECT_TRUE(seen.filter("第2/3个任务 · 二号市 · 本次2条 · 约剩").size() > 0) << seen.join("\n").toStdString();
    EXPECT_LT(seen.size(), changes) << "updates are coalesced";
    // All three tasks ended with 6 records, 2 per city.
    EXPECT_TRUE(window.statusText(MainWindowStatusBar::kProgressPanel).startsWith("3/3个任务已结束 · 本次6条 · 用时"))
        << window.statusText(MainWindowStatusBar::kProgressPanel).toStdString();
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(window.statusText(0), "已完成（共6条）");
    EXPECT_EQ(report->model().rowCount(), 3);
}

TEST(MainWindowRunTexts, NoAnswerMessageAndProgressTexts) {
    struct Case {
        const char* name;
        std::function<void(TaskLedger&)> run;
        QString expected;
    } cases[] = {
        {"network failure gives the last error",
         [](TaskLedger& l) {
             l.begin(1, "天地图", "一号市", "", "餐饮");
             l.failed(1, "HTTP 500");
             l.close(TaskOutcome::Finished);
         },
         "采集结束，但地图服务没有应答任何任务：网络失败，天地图：服务器出错（HTTP 500）"},
        {"the first refusal, not a later failure",
         [](TaskLedger& l) {
             l.begin(1, "腾讯", "一号市", "", "餐饮");
             l.close(TaskOutcome::Finished);
             l.begin(2, "腾讯", "二号市", "", "餐饮");
             l.refused(2, "121 此key每日调用量已达到上限");
             l.close(TaskOutcome::Finished);
             l.begin(3, "腾讯", "三号市", "", "餐饮");
             l.failed(3, "Timeout was reached");
             l.close(TaskOutcome::Finished);
         },
         "采集结束，但地图服务没有应答任何任务：121 此key每日调用量已达到上限"},
        {"given up without an answer",
         [](TaskLedger& l) {
             l.begin(1, "百度", "一号市", "", "餐饮");
             l.close(TaskOutcome::Finished);
             l.begin(2, "百度", "二号市", "", "餐饮");
             l.closeAll(TaskOutcome::Stopped);
         },
         "采集结束，但地图服务没有应答任何任务：2个任务均无响应"},
        {"one task answered",
         [](TaskLedger& l) {
             l.begin(1, "天地图", "一号市", "", "餐饮");
             l.failed(1, "HTTP 500");
             l.close(TaskOutcome::Finished);
             l.begin(2, "天地图", "二号市", "", "餐饮");
             l.answered(2, 0);
             l.close(TaskOutcome::Finished);
         },
         ""},
        {"stopped by the user before any task ended",
         [](TaskLedger& l) {
             l.begin(1, "天地图", "一号市", "", "餐饮");
             l.closeAll(TaskOutcome::Stopped);
         },
         ""},
        {"nothing ran", [](TaskLedger&) {}, ""},
    };
    for (const Case& c : cases) {
        TaskLedger ledger;
        c.run(ledger);
        // The text is empty when a task was answered, when the user stopped before any task ended,
        // or when nothing ran.
        EXPECT_EQ(TForm1::noAnswerText(ledger), c.expected) << c.name;
    }

    RunProgress p;
    p.taskNumber = 12;
    p.tasksDone = 11;
    p.tasksTotal = 40;
    p.accepted = 1234;
    p.city = "杭州市";
    p.district = "西湖区";
    p.keyword = "餐饮 ";
    // 3723000 ms is 1 hour, 2 minutes and 3 seconds, which is shown as 1:02:03.
    p.elapsedMs = 3723000;
    p.remainingMs = 60000;
    p.runAccepted = 73;
    // This run's count, not the store's; the district, else the city.
    EXPECT_EQ(TForm1::progressText(p, true), "第12/40个任务 · 西湖区 · 本次73条 · 约剩1分钟");
    EXPECT_EQ(TForm1::progressText(p, false), "11/40个任务已结束 · 本次73条 · 用时1:02:03");
    // -1 stands for an estimate not yet made. Anything below 60000 ms shows 不到1分钟, and 60000 shows
    // 1分钟. 60001 rounds up to 2 minutes. 3900000 ms is 65 minutes, shown as 1小时5分钟.
    const std::pair<qint64, const char*> remaining[] = {
        {-1, "剩余时间估算中"}, {0, "约剩不到1分钟"}, {59999, "约剩不到1分钟"}, {60001, "约剩2分钟"},
        {3600000, "约剩1小时"}, {3900000, "约剩1小时5分钟"}};
    // Without a district, the city is named instead.
    p.district.clear();
    for (const auto& [ms, text] : remaining) {
        p.remainingMs = ms;
        EXPECT_EQ(TForm1::progressText(p, true), QString("第12/40个任务 · 杭州市 · 本次73条 · ") + text) << ms;
    }
}
