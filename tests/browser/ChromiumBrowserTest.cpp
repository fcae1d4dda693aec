// The browser host, the page bridge and the secondary window in real headless
// Chromium, against pages served on 127.0.0.1 (and framed from localhost).
#include "providers/ProviderTable.h"
#include "engine/PageBridge.h"
#include "engine/PageLibrary.h"
#include "engine/RunState.h"
#include "engine/SecondaryLane.h"
#include "support/Endpoints.h"
#include "tests/browser/ChromiumFixture.h"
#include "tests/browser/FakeBrowser.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Pages of the fake sites, by path. "/sub*" pages are framed from
// localhost, another site than the 127.0.0.1 of the framing page.
HttpResponse sitePage(const HttpRequest& request) {
    const QString path = request.path();
    HttpResponse r;
    const QByteArray localhostFrame = "<script>document.write('<iframe src=\"http://localhost:' + "
                                      "location.port + '/SUB\"></iframe>');</script>";
    if (path == "/two") {
        r.body = "<html><body><p>two frames</p><iframe src=\"/plain\"></iframe>" +
                 QByteArray(localhostFrame).replace("SUB", "subplain") + "</body></html>";
    } else if (path == "/plain" || path == "/subplain") {
        r.body = "<html><body><p id=\"t\">hello</p></body></html>";
    } else if (path == "/calls") {
        // Calls run in this order: updateStep and setListId at parse time, then setDataRow with an
        // escaped single quote and a double quote, then a localhost sub-frame. window.onload fires
        // only after that frame has loaded, so the sub-frame's checkPageEnd comes before
        // setSearchArea and the main checkPageEnd.
        r.body =
            "<html><body><script>app.setListId(app.updateStep(' 7 '));"
            "app.setDataRow('店A', '0571-1', '路\\'1\"号', 'http://s/1', 120.5, 30);</script>" +
            QByteArray(localhostFrame).replace("SUB", "subcalls") +
            "<script>window.onload = function () { app.setSearchArea('杭州市', 'NA', '西湖区', 120, 30.25); "
            "app.checkPageEnd('下一页'); };</script></body></html>";
    } else if (path == "/subcalls") {
        r.body = "<html><body><script>app.checkPageEnd('sub:' + location.hostname);</script></body></html>";
    } else if (path == "/dollar") {
        r.body = "<html><body><p id=\"t\">hello</p><script>window.$ = function () { return 'page-main'; "
                 "};</script>"
                 "<iframe src=\"/subdollar\"></iframe></body></html>";
    } else if (path == "/subdollar") {
        r.body = "<html><body><script>window.$ = function () { return 'page-sub'; };</script></body></html>";
    } else if (path == "/baidu") {
        // The page makes two fetches against the server root: first the qt=s search, then qt=con.
        // It calls setListId only after both have been answered, which gives the test something to
        // wait on.
        r.body = "<html><body><script>"
                 "var q = '/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct';"
                 "fetch(q + '&qt=s&wd=' + encodeURIComponent('餐饮') + '&c=179')"
                 ".then(function () { return fetch(q + '&qt=con&pn=1&nn=10'); })"
                 ".then(function () { app.setListId('fetched'); });"
                 "</script></body></html>";
    } else if (path == "/" && !request.query("newmap").isEmpty()) {
        r.contentType = "application/json";
        r.body = "{\"result\":{}}";
    } else if (path == "/alert") {
        // Both dialogs block the page until they are dismissed. updateStep('3') and setDataRow run
        // only after that, and setDataRow reports confirm's answer, so a dismissed confirm shows
        // as "confirm:false".
        r.body = "<html><body><script>alert('hi'); app.updateStep('3'); var c = confirm('sure?');"
                 "app.setDataRow('confirm:' + c, '', '', '', '', '');</script></body></html>";
    } else if (path == "/maps") {
        r.contentType = "application/javascript";
        r.body = "window.mapsLoaded = 'yes';";
    } else {
        // Any other path gets a 404.
        r.status = 404;
        r.body = "not found";
    }
    return r;
}

} // namespace

using ChromiumBrowserTest = ChromiumFixture;

TEST_F(ChromiumBrowserTest, BothBrowsersAreReadyWithTheirSizes) {
    ASSERT_TRUE(primary().browserReady());
    ASSERT_TRUE(secondary().browserReady());
    Recorder first(primary()), second(secondary());
    primary().runScript("app.setListId(innerWidth + 'x' + innerHeight)");
    secondary().runScript("app.setListId(innerWidth + 'x' + innerHeight)");
    ASSERT_TRUE(first.waitForCall("setListId"));
    ASSERT_TRUE(second.waitForCall("setListId"));
    // The two browsers report different viewport sizes, and the test pins these exact values.
    EXPECT_EQ(first.lastArgs("setListId"), QStringList{"2000x1500"});
    EXPECT_EQ(second.lastArgs("setListId"), QStringList{"1750x1143"});
}

// /two yields three load ends: the main frame, the same-site iframe and the localhost iframe. Only
// one of them has the main flag set. The step goes from -2 to 1, which fits one step per load end
// (-2 + 3 = 1).
TEST_F(ChromiumBrowserTest, TwoIframesGiveThreeLoadEndsAndBringTheStepFromMinusTwoToOne) {
    LocalHttpServer server(sitePage);
    BridgedPrimary bridged(primary());
    auto& [state, sink, bridge, recorder] = bridged;
    state.currentStep = -2;
    primary().loadPage(server.baseUrl() + "/two");
    ASSERT_TRUE(waitUntil([&] { return recorder.loads.size() >= 3; }, 15000));
    // A predicate that never holds makes waitUntil a plain 500 ms pause, during which a fourth
    // load end would have arrived.
    waitUntil([] { return false; }, 500); // nothing more should come
    ASSERT_EQ(recorder.loads.size(), 3);
    EXPECT_EQ(
        std::count_if(recorder.loads.begin(), recorder.loads.end(), [](const auto& l) { return l.second; }),
        1);
    EXPECT_EQ(state.currentStep, 1);
}

TEST_F(ChromiumBrowserTest, AppCallsFromMainFrameAndSubFrameArriveInOrderAndApplyTheRules) {
    LocalHttpServer server(sitePage);
    BridgedPrimary bridged(primary());
    auto& [state, sink, bridge, recorder] = bridged;
    state.currentStep = 1;
    state.currentCity = "杭州市";
    state.currentKeyword = "餐饮";
    primary().loadPage(server.baseUrl() + "/calls");
    // On a time-out the assertion prints every call that did arrive.
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() >= 6; }, 15000))
        << recorder.calls.join("\n").toStdString();
    EXPECT_EQ(
        recorder.calls,
        (QStringList{"updateStep( 7 )", "setListId(success)",
                     "setDataRow(店A|0571-1|路'1\"号|http://s/1|120.5|30)", "checkPageEnd(sub:localhost)",
                     "setSearchArea(杭州市|NA|西湖区|120|30.25)", "checkPageEnd(下一页)"}));
    EXPECT_EQ(state.currentStep, 5) << "7 from updateStep, then 5 from setListId";
    // The sink row takes the city and the keyword from the run state, with the keyword ending in a
    // space. It puts the URL after the coordinates.
    EXPECT_EQ(sink.rows, QStringList{"店A|0571-1|路'1\"号|杭州市|餐饮 |120.5|30|http://s/1"});
    EXPECT_EQ(state.lastRowTitle, "店A");
    EXPECT_EQ(state.stepDeadDetect, 10) << "only the sub-frame's text lacks the next-page label";
    // setSearchArea's five arguments are stored joined with '@'.
    EXPECT_EQ(state.searchAreaList, QStringList{"杭州市@NA@西湖区@120@30.25"});
}

// Both /dollar frames define their own $. aaa() is then expected to return each frame's own page
// $, so the page's $ must be kept under aaa in every frame.
TEST_F(ChromiumBrowserTest, PageDollarIsKeptInEveryFrameAndTheLibrarySwitchesAsProvidersExpect) {
    LocalHttpServer server(sitePage);
    BridgedPrimary bridged(primary());
    auto& [state, sink, bridge, recorder] = bridged;
    state.providerCode = 3;
    state.traits = providerTraits(3);
    state.currentStep = -2;
    primary().loadPage(server.baseUrl() + "/dollar");
    ASSERT_TRUE(waitUntil([&] { return recorder.loads.size() >= 2; }, 15000));
    QString subFrame;
    // The sub-frame's id is taken from the load end whose main flag is false, because
    // runScriptInFrame needs it.
    for (const auto& load : recorder.loads)
        if (!load.second)
            subFrame = load.first;
    ASSERT_FALSE(subFrame.isEmpty());

    primary().runScript("app.setListId('main:' + aaa())");
    primary().runScriptInFrame(subFrame, "app.setListId('sub:' + aaa())");
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() >= 2; }, 10000));
    EXPECT_EQ(recorder.calls, (QStringList{"setListId(main:page-main)", "setListId(sub:page-sub)"}));

    // After the page library is injected, noConflict hands it to $j and $ is set back to aaa. The
    // reply "page-main:hello" shows $ is the page's again while $j('#t') still finds the
    // paragraph.
    primary().runScript(
        loadPageLibrary() +
        "$j = $.noConflict(); $ = aaa; app.setListId('switch:' + $() + ':' + $j('#t').text());");
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() >= 3; }, 10000));
    EXPECT_EQ(recorder.calls.last(), "setListId(switch:page-main:hello)");
}

// Provider 7 gets $.noConflict after load end without the test injecting anything, so the library
// is expected to arrive with the load.
TEST_F(ChromiumBrowserTest, GaodeAndTiandituGetTheLibraryInjectedAtLoadEnd) {
    LocalHttpServer server(sitePage);
    BridgedPrimary bridged(primary());
    auto& [state, sink, bridge, recorder] = bridged;
    state.providerCode = 7;
    state.traits = providerTraits(7);
    primary().loadPage(server.baseUrl() + "/plain");
    ASSERT_TRUE(waitUntil([&] { return !recorder.loads.isEmpty(); }, 15000));
    primary().runScript("app.setListId(typeof $.noConflict + ':' + $('#t').text())");
    ASSERT_TRUE(recorder.waitForCall("setListId"));
    EXPECT_EQ(recorder.lastArgs("setListId"), QStringList{"function:hello"});
}

TEST_F(ChromiumBrowserTest, BaiduSearchRequestIsCapturedOnce) {
    LocalHttpServer server(sitePage);
    // Endpoints are a global table. It is saved and restored so later tests see the original
    // addresses.
    const Endpoints saved = endpoints();
    Endpoints table;
    table.baidu = server.baseUrl();
    setEndpoints(table);
    BridgedPrimary bridged(primary());
    auto& [state, sink, bridge, recorder] = bridged;
    state.providerCode = 3;
    state.traits = providerTraits(3);
    state.currentStep = 3;
    primary().loadPage(server.baseUrl() + "/baidu");
    // setListId marks that both fetches finished. The 200 ms pause lets a late second capture show
    // up before the count is required to be exactly one.
    ASSERT_TRUE(recorder.waitForCall("setListId"));
    waitUntil([] { return false; }, 200);
    ASSERT_EQ(state.capturedUrlList.size(), 1);
    // The single captured URL must be the qt=s search with the keyword percent-encoded by
    // encodeURIComponent. The later qt=con request is not captured.
    EXPECT_TRUE(state.capturedUrlList[0].startsWith(
        server.baseUrl() +
        "/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&qt=s&wd=%E9%A4%90%E9%A5%AE"))
        << state.capturedUrlList[0].toStdString();
    setEndpoints(saved);
}

TEST_F(ChromiumBrowserTest, DialogsAreDismissedAndTheSecondaryWindowSilencesAlerts) {
    LocalHttpServer server(sitePage);
    MessageCapture messages;
    RunState state;
    RecordingSink sink;
    SecondaryLane form(secondary(), state, sink);
    Recorder recorder(secondary());
    state.providerCode = 4;
    state.traits = providerTraits(4);
    state.form9Step = 0;
    secondary().loadPage(server.baseUrl() + "/alert");
    ASSERT_TRUE(recorder.waitForCall("setDataRow"));
    EXPECT_EQ(state.form9Step, 3) << "the page went on after its alert";
    EXPECT_EQ(state.form9LastTitle, "confirm:false");
    // The load end is awaited so that the next script runs after the library and the replaced
    // alert are in place.
    ASSERT_TRUE(waitUntil([&] { return !recorder.loads.isEmpty(); }, 10000));
    // After its load the frame has the library and a silenced alert.
    secondary().runScript("alert('again'); app.updateStep(typeof $.noConflict === 'function' && "
                          "String(window.alert).indexOf('msn') > 0 ? '6' : '0')");
    ASSERT_TRUE(waitUntil([&] { return state.form9Step != 3; }, 10000));
    EXPECT_EQ(state.form9Step, 6);
    // Nothing may be captured as a message while the two alerts ran.
    EXPECT_TRUE(messages.messages.isEmpty());

    // The primary browser dismisses dialogs too, so its page never hangs.
    Recorder primaryCalls(primary());
    primary().loadPage(server.baseUrl() + "/alert");
    ASSERT_TRUE(primaryCalls.waitForCall("setDataRow"));
    EXPECT_EQ(primaryCalls.lastArgs("setDataRow").value(0), "confirm:false");
}

TEST_F(ChromiumBrowserTest, TheGaodeHostPageRendersAsHtmlAndLoadsItsScript) {
    std::mutex mutex;
    // refererSeen starts as "none". An empty value at the end therefore means /maps was requested
    // without a Referer, not that it was never requested.
    QString keySeen, refererSeen = "none";
    LocalHttpServer server([&](const HttpRequest& request) {
        if (request.path() == "/maps") {
            // The mutex guards the two strings between the server handler and the checks at the
            // end of the test.
            std::lock_guard lock(mutex);
            keySeen = request.query("key");
            refererSeen = QString::fromUtf8(request.header("Referer"));
        }
        return sitePage(request);
    });
    // The scale resource must sit in the working directory beside the test binary.
    ASSERT_TRUE(QFile::exists(QDir::current().absoluteFilePath("cef_300_percent.pak"))) << "installed beside the tests";
    Recorder recorder(primary());
    // The installed page, served at its fixed address, never as a file.
    QUrl url(startPageUrl(providerTraits(kGaode)));
    EXPECT_EQ(url.scheme(), "https");
    // The query gives the host page its script address, the local /maps, and the key K1. The
    // handler then sees that key on the script request.
    url.setQuery("api=" + QUrl::toPercentEncoding(server.baseUrl() + "/maps") + "&key=K1");
    primary().loadPage(url.toString(QUrl::FullyEncoded));
    ASSERT_TRUE(waitUntil([&] { return !recorder.loads.isEmpty(); }, 15000));
    primary().runScript("app.setListId(document.getElementById('container').tagName + ':' + window.mapsLoaded + "
                        "':' + location.protocol)");
    ASSERT_TRUE(recorder.waitForCall("setListId"));
    // "DIV:yes:https:" means the container element exists, the /maps script ran, and the page
    // stayed on https.
    EXPECT_EQ(recorder.lastArgs("setListId"), QStringList{"DIV:yes:https:"});
    EXPECT_TRUE(recorder.failures.isEmpty()) << recorder.failures.join('\n').toStdString();
    std::lock_guard lock(mutex);
    EXPECT_EQ(keySeen, "K1");
    EXPECT_EQ(refererSeen, "") << "no Referer leaves the page, as from a file";
}


TEST(ChromiumLifetime, ChromiumEndsWithItsOwnerEvenWhenTheOwnerIsKilled) {
    // The check runs twice: once with an owner killed outright, and once with an owner that exits
    // normally.
    for (const bool kill : {true, false}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess holder;
        holder.setWorkingDirectory(dir.path());
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QDir::current().absoluteFilePath("browser_runtime_holder"), {kill ? "hold" : "exit"});
        ASSERT_TRUE(holder.waitForStarted());
        ASSERT_TRUE(
            waitUntil([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 60000));
        const QString line = QString::fromLocal8Bit(holder.readLine()).trimmed();
        ASSERT_TRUE(line.startsWith("ready ")) << line.toStdString();
        // The profile path lies inside a fresh temporary folder, so the processes mentioning it
        // belong only to this holder's Chromium.
        const QString profile = QDir(dir.path()).filePath("cache");
        EXPECT_FALSE(processesMentioning(profile).isEmpty())
            << "Chromium runs with the profile in the holder's folder";
        if (kill)
            ::kill(pid_t(holder.processId()), SIGKILL);
        ASSERT_TRUE(holder.waitForFinished(20000));
        EXPECT_TRUE(waitUntil([&] { return processesMentioning(profile).isEmpty(); }, 20000))
            << (kill ? "killed owner" : "normal exit") << ": left " << processesMentioning(profile).size();
    }
}

TEST_F(ChromiumBrowserTest, ASecondRuntimeInTheSameFolderStartsBesideTheFirst) {
    // The shared runtime holds "cache" here; another program started in the
    // same folder (a collector beside the window) must still get browsers.
    QString error;
    // Default options are used, and the second runtime is started from the same working folder as
    // the fixture's runtime.
    auto second = ChromiumRuntime::start({}, &error);
    ASSERT_NE(second, nullptr) << error.toStdString();
    ASSERT_TRUE(second->waitUntilReady(60000, &error)) << error.toStdString();
    Recorder theirs(second->primary()), ours(primary());
    second->primary().runScript("app.setListId('second')");
    primary().runScript("app.setListId('first')");
    ASSERT_TRUE(theirs.waitForCall("setListId"));
    ASSERT_TRUE(ours.waitForCall("setListId"));
    EXPECT_EQ(theirs.calls, QStringList{"setListId(second)"});
    EXPECT_EQ(ours.calls, QStringList{"setListId(first)"});
    // Separate process ids show the second runtime did not attach to the first one's browser.
    EXPECT_NE(second->processId(), runtime().processId());
}

// Each browser knows what its page still owes: a page that comes slowly is
// loading until its document has loaded, and a request of its scripts keeps
// it waiting until answered (and a moment to draw the answer). Table: both
// browsers, the second lane's as well as the first.
TEST_F(ChromiumBrowserTest, APageIsLoadingAndWaitingExactlyWhileItOwesAnAnswer) {
    // Both the document and the data answer after 1.5 s, so a check made 700 ms in still falls
    // inside the delay.
    LocalHttpServer server([](const HttpRequest& request) {
        HttpResponse r;
        if (request.path() == "/slowpage") {
            r.body = "<html><body><p>slow</p></body></html>";
            r.delayMs = 1500;
        } else if (request.path() == "/slowdata") {
            r.contentType = "application/json";
            r.body = "{}";
            r.delayMs = 1500;
        } else {
            r.status = 404;
        }
        return r;
    });
    // The same sequence runs on each browser, and the page is blanked at the end of each pass.
    for (Browser* browser : {&primary(), &secondary()}) {
        Recorder recorder(*browser);
        browser->loadPage(server.baseUrl() + "/slowpage");
        EXPECT_TRUE(browser->pageLoading()) << "from the moment the page is asked for";
        EXPECT_TRUE(browser->pageWaiting());
        waitUntil([] { return false; }, 700);
        EXPECT_TRUE(browser->pageLoading()) << "the document has not come yet";
        ASSERT_TRUE(waitUntil([&] { return !browser->pageLoading(); }, 15000)) << "never loaded";
        EXPECT_TRUE(waitUntil([&] { return !recorder.loads.isEmpty(); }, 2000));
        ASSERT_TRUE(waitUntil([&] { return !browser->pageWaiting(); }, 5000));

        browser->runScript("var x = new XMLHttpRequest(); x.open('GET', '/slowdata');"
                           "x.onloadend = function () { app.setListId('answered'); }; x.send();");
        // The XHR is sent after the page has loaded, so waiting must turn true again while loading
        // stays false.
        ASSERT_TRUE(waitUntil([&] { return browser->pageWaiting(); }, 5000));
        waitUntil([] { return false; }, 700);
        EXPECT_TRUE(browser->pageWaiting()) << "the request is still in flight";
        EXPECT_FALSE(browser->pageLoading());
        ASSERT_TRUE(recorder.waitForCall("setListId"));
        ASSERT_TRUE(waitUntil([&] { return !browser->pageWaiting(); }, 5000)) << "still waiting once answered";
        // Blanking leaves the browser idle, with nothing owed, for the next pass or test.
        browser->blankPage();
        ASSERT_TRUE(waitUntil([&] { return !browser->pageWaiting(); }, 10000));
    }
}
