/*
 * Serves the Sogou map page at "/" and its JSON search answers at "/search", and answers any other
 * path with 404. The page script sends the city it is showing with every search. search() reads
 * the text against the dataset with readFakeSearchText, cuts out one page of kPageSize rows and
 * returns the resulting city and its label, which the script uses to switch its indicator. The
 * script draws every answer through the global `$`, in the order the answers arrive.
 */
#include "tests/fakes/FakeSogouSite.h"

#include "tests/fakes/FakeSearchText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantorel::test {

namespace {

// The script keeps city, page and the last answer in closure state. draw() shows kFirstShown rows
// until "更多结果" sets opened. The pager asks again with answer.text, so each later page repeats the
// first search's text in the city that search switched to. An answer with no keyword sets answer
// to null, which clears both the list and the pager.
const char* const kMapPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>搜狗地图</title>
<script>
/* The page's own $: one element by selector, and a JSON request helper. */
function $(selector) { return document.querySelector(selector); }
$.getJSON = function (url, done) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.onloadend = function () {
        var answer = null;
        try { answer = JSON.parse(xhr.responseText); } catch (e) { answer = null; }
        done(answer);
    };
    xhr.send();
};
</script>
</head>
<body>
<div id="top"><span id="cityBox">北京</span>
<input id="query" type="text" autocomplete="off"><button id="map_submit">搜索</button></div>
<div id="searchResult"></div>
<div id="pagebar"></div>
<script>
(function () {
    var city = '北京市', text = '', page = 0, answer = null, opened = false;
    function esc(s) { return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;'); }
    function later(fn, extra) { setTimeout(fn, 60 + Math.floor(Math.random() * 90) + (extra || 0)); }
    function draw() {
        var html = '', pois = answer ? answer.pois : [], shown = opened ? pois.length : Math.min(pois.length, 5), i, p;
        for (i = 0; i < shown; i++) {
            p = pois[i];
            html += '<div class="rstOne"><div class="title"><a href="javascript:void(0)">' + esc(p.name) +
                '</a><span class="sort">' + esc(answer.keyword) + '</span></div>';
            if (p.address) { html += '<div class="address apfloat apright">' + esc(p.address) + '</div>'; }
            if (p.phone) { html += '<div class="phone apfloat apright">' + esc(p.phone) + '</div>'; }
            html += '</div>';
        }
        if (shown < pois.length) { html += '<div class="morebtn">更多结果</div>'; }
        if (answer && pois.length === 0) { html = '<div class="noresult">没有找到相关结果</div>'; }
        $('#searchResult').innerHTML = html;
        var bar = '';
        if (answer && answer.page > 0) { bar += '<a id="prepage" href="javascript:void(0)">上一页</a>'; }
        if (answer && answer.page + 1 < answer.pages) { bar += '<a id="nextpage" href="javascript:void(0)">下一页</a>'; }
        $('#pagebar').innerHTML = bar;
    }
    function ask(pageWanted, searchText) {
        $.getJSON('/search?city=' + encodeURIComponent(city) + '&q=' + encodeURIComponent(searchText) +
                  '&page=' + pageWanted, function (a) {
            if (!a) { return; }
            later(function () {
                city = a.city;
                $('#cityBox').textContent = a.label;
                answer = a.keyword ? a : null;
                page = a.page;
                opened = false;
                draw();
            }, a.wait);
        });
    }
    document.getElementById('map_submit').addEventListener('click', function () {
        text = $('#query').value;
        ask(0, text);
    });
    document.getElementById('searchResult').addEventListener('click', function (e) {
        if (e.target && e.target.className === 'morebtn') {
            later(function () { opened = true; draw(); });
        }
    });
    document.getElementById('pagebar').addEventListener('click', function (e) {
        if (!e.target || !answer) { return; }
        if (e.target.id === 'nextpage') { ask(page + 1, answer.text); }
        if (e.target.id === 'prepage') { ask(page - 1, answer.text); }
    });
})();
</script>
</body></html>
)HTML";

} // namespace

// The members are initialised in declaration order, so services_ and switchDelayMs_, which the
// handler reads, are built before server_.
FakeSogouSite::FakeSogouSite(FakeMapServices& services)
    : services_(services), server_([this](const HttpRequest& r) { return answer(r); }) {}

HttpResponse FakeSogouSite::answer(const HttpRequest& request) {
    if (request.path() == QLatin1String("/search"))
        return search(request);
    HttpResponse r;
    if (request.path() != QLatin1String("/")) {
        r.status = 404;
        r.body = "not found";
        return r;
    }
    r.body = servedPage(kMapPage);
    // This delay is how "/" honours setSlowPageLoads.
    r.delayMs = takePageLoadDelay();
    return r;
}

HttpResponse FakeSogouSite::search(const HttpRequest& request) {
    const QString text = request.query("q");
    // A page after the first repeats the search in the city it was made in.
    const FakeSearchText s = readFakeSearchText(services_.dataset(), request.query("city"), text);
    // A missing or non-numeric page reads as 0 through toInt, and a negative one is raised to 0,
    // so "page=-3" asks for the first page.
    const int page = qMax(0, request.query("page").toInt());
    // "text" echoes the raw search text for the pager to send back. "label" drops a trailing 市
    // only from names longer than two characters, so 杭州市 becomes 杭州.
    QJsonObject out{{"city", s.city}, {"label", fakeCityLabel(s.city)}, {"text", text}, {"page", page}};
    // Example: the page is on 北京市 and the text is "杭州市 西湖区 餐饮", so the city becomes 杭州市 and the
    // switch delay is added. A next-page request already carries 杭州市, so that answer gets no extra
    // wait.
    if (s.city != request.query("city"))
        out["wait"] = switchDelayMs_.load();
    // A text naming only a city leaves the keyword empty. Nothing is logged, and the answer has no
    // "keyword", so the page switches city and clears its results.
    if (!s.keyword.isEmpty()) {
        services_.logRequest(QStringLiteral("sogou %1|%2|%3").arg(s.place, s.keyword).arg(page));
        const QList<FakePoi> all = services_.dataset().get(s.place, s.keyword);
        QJsonArray pois;
        // mid past the end gives an empty list. With 23 rows, page 2 holds rows 20 to 22 and page
        // 3 holds none.
        for (const FakePoi& poi : all.mid(page * kPageSize, kPageSize))
            pois.append(QJsonObject{{"name", poi.name}, {"phone", poi.phone}, {"address", poi.address}});
        out["keyword"] = s.keyword;
        out["pois"] = pois;
        // Ceiling division: 23 rows give (23+9)/10 = 3 pages. With 0 rows there are 0 pages, so
        // the page shows its no-result notice and no "下一页".
        out["pages"] = int((all.size() + kPageSize - 1) / kPageSize);
    }
    HttpResponse r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(out).toJson(QJsonDocument::Compact);
    // Only the search answers carry the data delay; the page itself uses the page-load delay.
    r.delayMs = dataDelayMs();
    return r;
}

} // namespace vantorel::test
