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
#include "dialogs/CityTreeWidget.h"
#include "dialogs/LinkLabel.h"
#include "dialogs/TForm3.h"
#include "dialogs/TForm5.h"
#include "export/ExportResult.h"
#include "results/RecordIntake.h"
#include "results/RecordStore.h"
#include "results/ResultModel.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"
#include "tasks/TaskList.h"
#include "tests/common/TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantorel;

namespace {

// A window with both dialogs over scratch folders, as main() wires it.
class MainWindowTest : public ::testing::Test {
protected:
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

    template <class W> W* find(const char* name) const {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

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
    EXPECT_EQ(window.height(), TForm1::clientHeightForScreen(window.screen()->geometry().height()));

    struct Radio {
        const char* name;
        const char* text;
        int code;
    } radios[] = {{"GaodeRadioBtn", "高德地图", 1},   {"RadioBtn360", "360地图", 2},
                  {"BaiduRadioBtn", "百度地图", 3},   {"SogouRadioBtn", "搜狗地图", 4},
                  {"TengxunRadioBtn", "腾讯地图", 5}, {"TubaRadioBtn", "图吧", 6},
                  {"TianRadioBtn", "天地图", 7}};
    for (const Radio& r : radios) {
        auto* b = find<QRadioButton>(r.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(r.text));
        EXPECT_EQ(b->isChecked(), r.code == 1) << r.name;
    }
    EXPECT_EQ(window.selectedProvider(), 1);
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
    for (const char* text :
         {"输入或选择城市", "（多个城市一行一个）", "输入行业关键词，如：餐饮", "(一行一个)",
          "标题排除的词，多个词的用空格分开", "地址排除的词，多个词的用空格分开", "成功采集条数："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

    auto* status = find<MainWindowStatusBar>("StatusBar1");
    for (int panel = 0; panel < 3; ++panel) {
        EXPECT_EQ(status->panelText(panel), "");
        EXPECT_EQ(status->panelRect(panel).width(), (std::array{400, 400, 50})[panel]);
    }
}

TEST_F(MainWindowTest, ScreenHeightRule) {
    const std::pair<int, int> cases[] = {{600, 500}, {749, 500}, {750, 658}, {1080, 658}};
    for (const auto& [screen, height] : cases)
        EXPECT_EQ(TForm1::clientHeightForScreen(screen), height) << screen;
}

TEST_F(MainWindowTest, GridShowsTenHeadersAndNoSelectedCell) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* grid = window.grid();
    ASSERT_EQ(grid->objectName(), "StringGrid1");
    ASSERT_EQ(grid->model()->columnCount(), 11);
    EXPECT_TRUE(grid->isColumnHidden(0));
    const QStringList headers{"编号", "标题名称", "手机",   "座机", "地址",
                              "城市", "关键字",   "数据源", "坐标", "来源网址"};
    const int widths[] = {50, 180, 150, 150, 150, 90, 90, 50, 70, 90};
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c - 1]);
        EXPECT_FALSE(grid->isColumnHidden(c));
        EXPECT_EQ(grid->columnWidth(c), widths[c - 1]) << c;
    }
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(grid->currentIndex().isValid());
    // The grid sits between the banner and the 237-pixel control panel.
    EXPECT_EQ(grid->geometry().top(), 57);
    EXPECT_EQ(window.findChild<QWidget*>("Panel1")->height(), 237);
    EXPECT_TRUE(window.updater().configured());
    EXPECT_EQ(window.updater().version(), "4.6.3");
}

TEST_F(MainWindowTest, IntakeDrivesTheCountLabelAndStatusPanelOne) {
    RecordIntake intake(window.resultModel(), window, nullptr);
    window.setIntake(&intake);
    auto* label = find<QLabel>("resultNumLabel");

    intake.addRowToTable("店一", "13800138000", "路一号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1");
    EXPECT_EQ(window.resultModel().cell(2, 1), "店一");

    // A filtered record leaves the count and says why in panel 1.
    find<QCheckBox>("CheckBox2")->setChecked(true);
    EXPECT_TRUE(window.requireContact());
    intake.addRowToTable("店二", "", "路二号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1");
    EXPECT_FALSE(window.statusText(1).isEmpty());
    EXPECT_EQ(window.statusText(0), "");

    // The de-duplication mode is read from the settings dialog at once.
    EXPECT_FALSE(window.phoneDedup());
    settings.radioButton4()->setChecked(true);
    EXPECT_TRUE(window.phoneDedup());
    intake.addRowToTable("店三", "13800138000", "路三号", "杭州市", "餐饮 ", "", "", "");
    EXPECT_EQ(label->text(), "1") << "same phone: a duplicate in phone mode";

    intake.clearResults();
    EXPECT_EQ(label->text(), "0");
}

TEST_F(MainWindowTest, RunningAndIdleStatesAndStatusPanels) {
    auto* caiji = find<QPushButton>("caiji");
    auto* stop = find<QPushButton>("stopBtn");
    window.setRunning(true);
    EXPECT_EQ(caiji->text(), "正在采集");
    EXPECT_FALSE(caiji->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    window.setRunning(false);
    EXPECT_EQ(caiji->text(), "开始采集");
    EXPECT_TRUE(caiji->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    window.setStatusText(0, "正在采集：杭州市 餐饮");
    window.setStatusText(1, "过滤");
    window.setStatusText(7, "ignored");
    EXPECT_EQ(window.statusText(0), "正在采集：杭州市 餐饮");
    EXPECT_EQ(window.statusText(1), "过滤");
}

TEST_F(MainWindowTest, StartStopAndSettingsThroughRunControl) {
    RecordIntake intake(window.resultModel(), window, nullptr);
    RunControl run(window, window, *store, intake, nullptr, nullptr, dir.path());
    window.setRunControl(&run);
    window.setIntake(&intake);
    auto* caiji = find<QPushButton>("caiji");
    auto* stop = find<QPushButton>("stopBtn");
    test::MessageCapture messages;

    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{"请选择城市或者输入城市"});
    EXPECT_FALSE(run.isRunning());

    // Tencent with a 9-character key: the settings dialog opens, no run, and
    // the default key is not filled in.
    find<QRadioButton>("TengxunRadioBtn")->click();
    find<QPlainTextEdit>("cityMemo")->setPlainText("杭州市");
    find<QPlainTextEdit>("keywordMemo")->setPlainText("餐饮");
    settings.keyEdit()->setText(" 123456789 ");
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.key(), " 123456789 ");
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(caiji->text(), "开始采集");
    settings.hide();

    // Tianditu has no start page: the window switches to running at once.
    find<QRadioButton>("TianRadioBtn")->click();
    QTest::mouseClick(caiji, Qt::LeftButton);
    EXPECT_TRUE(run.isRunning());
    EXPECT_EQ(caiji->text(), "正在采集");
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(window.statusText(0), "正在采集：杭州市 餐饮");
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(caiji->text(), "开始采集");
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(window.statusText(0), "已完成");
}

TEST_F(MainWindowTest, SettingsButtonFillsTheDefaultKeyOnlyIntoAnEmptyField) {
    EXPECT_EQ(window.tencentKey(), "");
    QTest::mouseClick(find<QPushButton>("Button12"), Qt::LeftButton);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(window.tencentKey(), TForm5::kDefaultKey);
    settings.hide();

    settings.keyEdit()->setText(" MY-KEY ");
    window.Button12Click();
    EXPECT_EQ(window.tencentKey(), " MY-KEY ");
    settings.hide();

    // Run control's showing leaves an empty field empty.
    settings.keyEdit()->clear();
    window.showSettings();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(window.tencentKey(), "");
}

TEST_F(MainWindowTest, SelectCityLinkShowsTheCityDialog) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.selectedCities(true).isEmpty());
    QTest::mouseClick(find<LinkLabel>("selectCityLabel"), Qt::LeftButton);
    EXPECT_TRUE(cityDialog.isVisible());
    EXPECT_GT(cityDialog.treeView()->topLevelItemCount(), 1);
}

TEST_F(MainWindowTest, ExportAsksForNoFileWhenNothingIsStored) {
    int asked = 0;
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

    auto csvHeader = [&](const char* name) {
        window.setSaveFileAsker([&](ExportFormat, const QString&) { return dir.filePath(name); });
        test::MessageCapture messages;
        window.exportClick(ExportFormat::Csv);
        QFile csv(dir.filePath(name));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(csv.readLine()).trimmed();
    };
    EXPECT_FALSE(csvHeader("plain.csv").contains("WGS-84"));
    settings.wgs84CheckBox()->setChecked(true);
    EXPECT_TRUE(csvHeader("wgs.csv").endsWith("WGS-84经度,WGS-84纬度"));
}

TEST_F(MainWindowTest, TickedCitiesAreQueuedBeforeTypedOnes) {
    window.show();
    cityDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cityDialog));
    // Tick 石家庄市 and 唐山市 of 河北省 with real clicks on their boxes.
    QTreeWidgetItem* hebei = cityDialog.treeView()->findItems("河北省", Qt::MatchExactly).front();
    hebei->setExpanded(true);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* city = hebei->child(i);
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
        ASSERT_TRUE(readCityTable(dir.filePath("cityarea.txt"), table));
        const TaskExpansion e = builder.expand(providerTraits(c.code), window.countyLevel(), table);
        EXPECT_EQ(e.currentCity, c.cities[0]);
        EXPECT_EQ(e.currentKeyword, "餐饮");
        ASSERT_FALSE(e.queued.isEmpty());
        // Gaode queues whole cities only: the second ticked city comes next.
        if (c.code == 1)
            EXPECT_EQ(e.queued, (QStringList{"唐山市@@@@@@餐饮", "杭州市@@@@@@餐饮"}));
        else
            EXPECT_TRUE(e.queued.front().startsWith("河北省 石家庄市@@@")) << e.queued.front().toStdString();
    }
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram) {
    window.show();
    bool closed = false;
    QObject::connect(&window, &TForm1::closed, [&] { closed = true; });
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, StoreErrorsOfRunControlAreShownNotThrown) {
    DBconn broken(dir.filePath("no/such/folder/qmr.db"));
    RecordIntake intake(window.resultModel(), window, nullptr);
    RunControl run(window, window, broken, intake, nullptr, nullptr, dir.path());
    window.setRunControl(&run);
    test::MessageCapture messages;
    QTest::mouseClick(find<QPushButton>("clearBtn"), Qt::LeftButton);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith("Failed to open database"))
        << messages.messages[0].toStdString();
}
