// Our page-script library in Chromium, injected the way the program injects
// it: read by loadPageLibrary, its lines joined into one.
#include "engine/PageLibrary.h"
#include "tests/browser/ChromiumFixture.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The page gives each check a known count: one li has exactly the class "item" and three have a
// class beginning with "item", #box holds two spans of class "s" with one inside a p, and the
// page's own window.$ returns 'page' so noConflict can be seen handing it back.
const QByteArray kPage = R"(<html><body>
<ul id="list"><li class="item first">one</li><li class="item">two</li><li class="item-x">three</li></ul>
<input id="inp" value="v0"><button id="btn" onclick="window.clicked = (window.clicked || 0) + 1">b</button>
<div id="box"><span class="s">a</span><p><span class="s">b</span></p></div>
<script>window.$ = function () { return 'page'; };</script>
</body></html>)";

// Each entry: a name and an expression whose value is reported as text.
const char* kChecks = R"JS(
var r = {};
r.attrEquals = $("[class='item']").length;
r.attrPrefix = $("[class^='item']").length;
r.index = $('#list li')[0].textContent;
var seen = []; $('#list li').each(function (i, el) { seen.push(i + ':' + this.textContent + (el === this)); });
r.each = seen.join(',');
var stopped = []; $('#list li').each(function (i) { stopped.push(i); return false; });
r.eachStops = stopped.join(',');
r.find = $('#box').find('.s').length + ',' + $('#box').find('p .s').text() + ',' + $('#box').find('div .s').length + ',' + $('#box, #list').find('.s, li').length;
r.children = $('#box').children().length + ',' + $('#box').children('p').length + ',' + $('#box, #list').children().length;
r.prev = $('.item-x').prev().text() + ',' + $('.first').prev().length + ',' + $('.item-x').prev('.nothing').length;
r.last = $('#list li').last().text() + ',' + $('#none').last().length;
$('#btn').click();
var handled = 0; $('#btn').click(function () { handled++; }); $('#btn').click();
r.click = window.clicked + ',' + handled;
r.valGet = $('#inp').val();
$('#inp').val('v1');
r.valSet = document.getElementById('inp').value + ',' + String($('#none').val());
r.textGet = $('#list li').text();
$('.item-x').text('3');
r.textSet = document.querySelector('.item-x').textContent;
$('#box').hide();
r.hide = getComputedStyle(document.getElementById('box')).display;
r.wrap = $(document.getElementById('inp')).val() + ',' + $('li', '#list').length + ',' + $('').length;
r.chain = $('#list').find('li').last().prev().text();
var mine = $.noConflict();
r.noConflict = $() + ',' + mine('#list li').length + ',' + typeof mine.noConflict;
)JS";

} // namespace

using JqliteTest = ChromiumFixture;

TEST_F(JqliteTest, EveryFunctionWorksWithTheLibraryJoinedIntoOneLine) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.body = kPage;
        return r;
    });
    // The Recorder is attached before loadPage so the load's end cannot be emitted before anyone
    // listens.
    Recorder recorder(primary());
    primary().loadPage(server.baseUrl() + "/jq");
    ASSERT_TRUE(waitUntil([&] { return !recorder.loads.isEmpty(); }, 15000));

    const QString library = loadPageLibrary();
    // The program injects the library as one line, so the test must see it the same way.
    ASSERT_FALSE(library.contains('\n'));
    // Removing the newlines joins the checks into one line as well; this works only because every
    // statement in kChecks ends with a semicolon.
    const QString checks = QString::fromUtf8(kChecks).remove('\n');
    // The library runs as a script of its own first, so its $ has replaced the page's by the time
    // the checks run.
    primary().runScript(library);
    // An exception is sent back as "ERR ..." so a failing check is reported with its message
    // instead of leaving waitForCall to time out.
    primary().runScript("try {" + checks +
                        "app.setListId(JSON.stringify(r)); } catch (e) { app.setListId('ERR ' + e); }");
    ASSERT_TRUE(recorder.waitForCall("setListId"));
    const QString reply = recorder.lastArgs("setListId").value(0);
    ASSERT_FALSE(reply.startsWith("ERR")) << reply.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(reply.toUtf8()).object();

    // Worked values: find "2,b,0,5" is the two spans, the text of the one under p, none for "div
    // .s" because #box itself is not searched, and 2 spans plus 3 li for the two roots; click
    // "2,1" means the inline handler ran on both clicks and the bound one only on the second.
    const QList<QPair<const char*, QString>> expected{
        {"attrEquals", "1"},        {"attrPrefix", "3"},
        {"index", "one"},           {"each", "0:onetrue,1:twotrue,2:threetrue"},
        {"eachStops", "0"},         {"find", "2,b,0,5"},
        {"children", "2,1,5"},      {"prev", "two,0,0"},
        {"last", "three,0"},        {"click", "2,1"},
        {"valGet", "v0"},           {"valSet", "v1,undefined"},
        {"textGet", "onetwothree"}, {"textSet", "3"},
        {"hide", "none"},           {"wrap", "v1,3,0"},
        {"chain", "two"},           {"noConflict", "page,3,function"},
    };
    // Counts come back as JSON numbers, so each value goes through QVariant to text, turning 3
    // into "3" for the comparison.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(r.value(name).toVariant().toString(), value) << name;
}
