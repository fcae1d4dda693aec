// The page bridge's rules (primary browser and the secondary window), applied
// through the handlers themselves, and the library loader.
#include "providers/ProviderTable.h"
#include "engine/PageBridge.h"
#include "engine/PageLibrary.h"
#include "engine/RunState.h"
#include "engine/SecondaryLane.h"
#include "support/Endpoints.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::FakeBrowser;
using vantorel::test::RecordingSink;

namespace {

// stepBefore is set before the message; stepAfter and handled are what the bridge must leave and
// return.
struct StepCase {
    const char* name;
    const char* message;
    QStringList args;
    int stepBefore;
    int stepAfter;
    bool handled;
};

class PageBridgeRules : public ::testing::TestWithParam<StepCase> {};

} // namespace

// Each row gets a fresh RunState, so rows do not depend on one another.
TEST_P(PageBridgeRules, StepMessages) {
    const StepCase& c = GetParam();
    RunState state;
    RecordingSink sink;
    PageBridge bridge(state, sink);
    state.currentStep = c.stepBefore;
    EXPECT_EQ(bridge.Chromium1ProcessMessageReceived(c.message, c.args), c.handled);
    EXPECT_EQ(state.currentStep, c.stepAfter);
}

// updateStep takes a whole integer with blanks trimmed. Empty text, blanks alone, text, trailing
// text, values beyond int and a missing argument are refused, with the step left as it was. While
// loading (step -2) any updateStep is accepted but ignored. setListId moves the step to 5 unless
// it is 22, and message names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, PageBridgeRules,
    ::testing::Values(StepCase{"number", "updateStep", {"7"}, 1, 7, true},
                      StepCase{"blanks_around", "updateStep", {" \t12 \r\n"}, 1, 12, true},
                      StepCase{"negative", "updateStep", {"-1"}, 3, -1, true},
                      StepCase{"empty", "updateStep", {""}, 4, 4, false},
                      StepCase{"only_blanks", "updateStep", {"   "}, 4, 4, false},
                      StepCase{"not_a_number", "updateStep", {"abc"}, 4, 4, false},
                      StepCase{"number_and_text", "updateStep", {"5x"}, 4, 4, false},
                      StepCase{"too_big", "updateStep", {"99999999999"}, 4, 4, false},
                      StepCase{"while_loading", "updateStep", {"9"}, -2, -2, true},
                      StepCase{"garbage_while_loading", "updateStep", {"x"}, -2, -2, true},
                      StepCase{"no_argument", "updateStep", {}, 4, 4, false},
                      StepCase{"list_ids", "setListId", {"a@@@b"}, 3, 5, true},
                      StepCase{"list_ids_at_22", "setListId", {"a@@@b"}, 22, 22, true},
                      StepCase{"list_ids_empty", "setListId", {""}, 3, 3, false},
                      StepCase{"case_matters", "UpdateStep", {"7"}, 1, 1, false},
                      StepCase{"unknown", "somethingElse", {"7"}, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageBridge, CheckPageEndAndSearchAreas) {
    RunState state;
    RecordingSink sink;
    PageBridge bridge(state, sink);
    // Empty text is refused. Text showing 上一页 下一页 is handled and leaves stepDeadDetect at 0, and
    // after 末页 and 1 it reads 20.
    EXPECT_FALSE(bridge.Chromium1ProcessMessageReceived("checkPageEnd", {""}));
    EXPECT_TRUE(bridge.Chromium1ProcessMessageReceived("checkPageEnd", {"上一页 下一页"}));
    EXPECT_EQ(state.stepDeadDetect, 0);
    EXPECT_TRUE(bridge.Chromium1ProcessMessageReceived("checkPageEnd", {"末页"}));
    EXPECT_TRUE(bridge.Chromium1ProcessMessageReceived("checkPageEnd", {"1"}));
    EXPECT_EQ(state.stepDeadDetect, 20);

    // Only this call, whose fourth argument is NaN, is refused; NA and lower-case nan pass.
    // Accepted areas are stored as their five parts joined by @.
    EXPECT_FALSE(bridge.Chromium1ProcessMessageReceived("setSearchArea",
                                                        {"杭州市", "西湖区", "文三路", "NaN", "30.2"}));
    EXPECT_TRUE(
        bridge.Chromium1ProcessMessageReceived("setSearchArea", {"杭州市", "NA", "西湖区", "120.1", "30.2"}));
    EXPECT_TRUE(bridge.Chromium1ProcessMessageReceived("setSearchArea", {"a", "b", "c", "nan", "e"}));
    EXPECT_EQ(state.searchAreaList, (QStringList{"杭州市@NA@西湖区@120.1@30.2", "a@b@c@nan@e"}));
}

TEST(PageBridge, DataRowsGoToIntakeWithTheTaskCityAndKeyword) {
    RunState state;
    RecordingSink sink;
    PageBridge bridge(state, sink);
    state.currentCity = "杭州市";
    state.currentKeyword = "餐饮";
    // The row is built as title|phone|address|city|keyword-and-space|lng|lat|url, with city and
    // keyword from the current task. The call returns false even though the row was taken.
    EXPECT_FALSE(bridge.Chromium1ProcessMessageReceived(
        "setDataRow", {"店A", "0571-1", "路1号", "http://s/1", "120.1", "30.2"}));
    EXPECT_EQ(state.lastRowTitle, "店A");
    ASSERT_EQ(sink.rows.size(), 1);
    EXPECT_EQ(sink.rows[0], "店A|0571-1|路1号|杭州市|餐饮 |120.1|30.2|http://s/1");

    // A fault inside intake is caught; the title was already taken.
    sink.failNext = true;
    // Intake throws on this row; the bridge catches it and returns false, and the title is
    // recorded before intake runs.
    EXPECT_FALSE(bridge.Chromium1ProcessMessageReceived("setDataRow", {"店B", "", "", "", "", ""}));
    EXPECT_EQ(state.lastRowTitle, "店B");
    EXPECT_EQ(sink.rows.size(), 1);
    // Missing arguments arrive as empty texts.
    bridge.Chromium1ProcessMessageReceived("setDataRow", {"店C"});
    EXPECT_EQ(sink.rows.last(), "店C|||杭州市|餐饮 |||");
}

TEST(PageBridge, BaiduSearchRequestIsCapturedOnceUnderItsConditions) {
    // Endpoints are global, so the table is saved and put back at the end, and the Baidu host is
    // pointed at a local address.
    const Endpoints saved = endpoints();
    Endpoints table;
    table.baidu = "http://127.0.0.1:18003";
    setEndpoints(table);
    RunState state;
    RecordingSink sink;
    PageBridge bridge(state, sink);
    const QString base = "http://127.0.0.1:18003/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct";
    const QString search = base + "&qt=s&wd=a";
    state.providerCode = 3;
    state.traits = providerTraits(3);
    // Nothing is captured below step 3, nor for a provider code other than 3.
    state.currentStep = 2;
    bridge.Chromium1ResourceResponse(search);
    EXPECT_TRUE(state.capturedUrlList.isEmpty()) << "step below 3";
    state.currentStep = 15;
    state.providerCode = 4;
    state.traits = providerTraits(4);
    bridge.Chromium1ResourceResponse(search);
    EXPECT_TRUE(state.capturedUrlList.isEmpty()) << "not the Baidu provider";
    state.providerCode = 3;
    state.traits = providerTraits(3);
    // A query other than qt=s or qt=con, the real host, and another path on the local host are all
    // ignored.
    bridge.Chromium1ResourceResponse(base + "&qt=ext");
    bridge.Chromium1ResourceResponse(
        "http://map.baidu.com/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=d&qt=s&");
    bridge.Chromium1ResourceResponse(
        "http://127.0.0.1:18003/x?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=&qt=s&");
    EXPECT_TRUE(state.capturedUrlList.isEmpty()) << "other query, other host, other path";
    bridge.Chromium1ResourceResponse(search);
    // A qt=con URL is ignored while a search is already captured, but taken once the list is
    // emptied: capture happens only into an empty list.
    bridge.Chromium1ResourceResponse(base + "&qt=con&pn=1&nn=10");
    EXPECT_EQ(state.capturedUrlList, QStringList{search});
    state.capturedUrlList.clear();
    bridge.Chromium1ResourceResponse(base + "&qt=con&pn=1&nn=10");
    EXPECT_EQ(state.capturedUrlList.size(), 1);
    setEndpoints(saved);
}

namespace {
// Runs a test body inside a scratch working directory.
class InScratchDir : public ::testing::Test {
protected:
    // Switching the working directory makes the relative names jqlite and libs/jqlite land in the
    // scratch folder; TearDown puts the old directory back.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override { QDir::setCurrent(previous_); }
    // Creates the parent folder first so names like libs/jqlite can be written.
    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(name).path());
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
    QString previous_;
};
} // namespace

using PageLibraryTest = InScratchDir;

// Lines are joined with nothing between, and \r\n, \r alone and blank lines all just split lines.
// Once libs/jqlite exists it wins over jqlite, and each call rereads the file, so a change shows
// at once.
TEST_F(PageLibraryTest, ReadsLibsFirstJoinsLinesAndRereadsEveryTime) {
    write("jqlite", "var a = 1;\r\nvar b = 2;\n");
    EXPECT_EQ(loadPageLibrary(), "var a = 1;var b = 2;");
    write("libs/jqlite", "x;\ry;\n\nz;");
    EXPECT_EQ(loadPageLibrary(), "x;y;z;");
    write("libs/jqlite", "changed;");
    EXPECT_EQ(loadPageLibrary(), "changed;");
}

TEST_F(PageLibraryTest, MissingLibraryIsAnErrorAndTheLoadHandlersSurviveIt) {
    // With no library file anywhere the loader throws PageLibraryError.
    EXPECT_THROW(loadPageLibrary(), PageLibraryError);
    RunState state;
    RecordingSink sink;
    FakeBrowser browser;
    PageBridge bridge(state, sink);
    QStringList errors;
    QObject::connect(&bridge, &PageBridge::libraryError, [&](const QString& e) { errors << e; });
    state.providerCode = 1;
    state.traits = providerTraits(1);
    state.currentStep = -2;
    // At step -2 the load end still moves the step to -1. The throw is turned into one
    // libraryError signal naming jqlite, and no script reaches the browser.
    bridge.Chromium1LoadEnd(browser, "F1");
    EXPECT_EQ(state.currentStep, -1) << "the step moves before the library is read";
    EXPECT_TRUE(browser.scripts.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("jqlite"));

    SecondaryLane form(browser, state, sink);
    QObject::connect(&form, &SecondaryLane::libraryError, [&](const QString& e) { errors << e; });
    // The second lane's load end moves the main lane's step from -1 to 0 and reports the missing
    // library through its own signal.
    form.Chromium1LoadEnd("F2");
    EXPECT_EQ(state.currentStep, 0);
    EXPECT_TRUE(browser.scripts.isEmpty()) << "nothing is injected, not even the alert override";
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(PageLibraryTest, LoadEndOfThePrimaryBrowserPerProvider) {
    write("jqlite", "LIB;\n");
    struct Case {
        int provider;
        QStringList scripts;
    };
    // Providers 1 and 7 inject the library into the main frame, providers 3, 4 and 5 inject aaa=$;
    // into the loaded frame, and 2, 6 and 0 inject nothing.
    const QList<Case> cases{{1, {"main|LIB;"}},
                            {7, {"main|LIB;"}},
                            {3, {"F2|aaa=$;"}},
                            {4, {"F2|aaa=$;"}},
                            {5, {"F2|aaa=$;"}},
                            {2, {}},
                            {6, {}},
                            {0, {}}};
    for (const Case& c : cases) {
        RunState state;
        RecordingSink sink;
        FakeBrowser browser;
        PageBridge bridge(state, sink);
        state.providerCode = c.provider;
        state.traits = providerTraits(c.provider);
        state.currentStep = 0;
        bridge.Chromium1LoadEnd(browser, "F2");
        EXPECT_EQ(browser.scripts, c.scripts) << "provider " << c.provider;
        EXPECT_EQ(state.currentStep, 1);
        // A second load at step 1 injects again but leaves the step alone; only a step below 1 is
        // raised to 1.
        bridge.Chromium1LoadEnd(browser, "F2");
        EXPECT_EQ(state.currentStep, 1) << "a step of 1 or more is left alone";
    }
}

TEST_F(PageLibraryTest, SecondaryLaneLoadEndAndMessages) {
    write("jqlite", "LIB;");
    RunState state;
    RecordingSink sink;
    FakeBrowser browser;
    SecondaryLane form(browser, state, sink);

    const QString silence = "F|window.alert = function(msn){};window.Alert = function(msn){}";
    struct Case {
        int provider;
        QStringList scripts;
    };
    // Into the loaded frame F the lane injects the library and then the alert silencer. Provider 4
    // first adds aaa=$; to F, and provider 1 first adds the library to the main frame.
    const QList<Case> cases{{4, {"F|aaa=$;", "F|LIB;", silence}},
                            {1, {"main|LIB;", "F|LIB;", silence}},
                            {2, {"F|LIB;", silence}}};
    for (const Case& c : cases) {
        browser.scripts.clear();
        state.providerCode = c.provider;
        state.traits = providerTraits(c.provider);
        state.currentStep = -2;
        state.form9Step = 4;
        // Emitting the browser's own signal checks that the lane is connected to it, not only its
        // handler.
        emit browser.loadEnd("F", false);
        EXPECT_EQ(browser.scripts, c.scripts) << "provider " << c.provider;
        EXPECT_EQ(state.currentStep, -1) << "the main lane's step moves";
        EXPECT_EQ(state.form9Step, 4) << "the secondary lane's step does not";
    }

    struct MessageCase {
        QString name;
        QStringList args;
        int before, after;
        bool handled;
    };
    // The lane's updateStep does not trim, so " 8" is refused here while the main bridge takes it.
    // setListId, checkPageEnd and setSearchArea are not handled by the lane at all.
    const QList<MessageCase> messages{
        {"updateStep", {"8"}, 1, 8, true},    {"updateStep", {""}, 1, 1, false},
        {"updateStep", {" 8"}, 1, 1, false},  {"updateStep", {"x"}, 1, 1, false},
        {"updateStep", {"8"}, -2, -2, true},  {"setListId", {"a@@@b"}, 3, 3, false},
        {"checkPageEnd", {"x"}, 3, 3, false}, {"setSearchArea", {"a", "b", "c", "1", "2"}, 3, 3, false}};
    for (const MessageCase& m : messages) {
        state.form9Step = m.before;
        EXPECT_EQ(form.Chromium1ProcessMessageReceived(m.name, m.args), m.handled) << m.name.toStdString();
        EXPECT_EQ(state.form9Step, m.after) << m.name.toStdString() << " " << m.args.value(0).toStdString();
    }
    // The refused lane messages left the shared search areas and stepDeadDetect untouched.
    EXPECT_TRUE(state.searchAreaList.isEmpty());
    EXPECT_EQ(state.stepDeadDetect, 0);

    state.form9City = "苏州市";
    state.form9Keyword = "酒店";
    state.currentCity = "杭州市";
    // Rows from the lane take the lane's own city and keyword, not currentCity, and set
    // form9LastTitle instead of lastRowTitle.
    emit browser.processMessage("setDataRow", {"T", "138", "A", "http://u", "1.5", "2.5"});
    EXPECT_EQ(state.form9LastTitle, "T");
    EXPECT_TRUE(state.lastRowTitle.isEmpty());
    EXPECT_EQ(sink.rows, QStringList{"T|138|A|苏州市|酒店 |1.5|2.5|http://u"});
}
