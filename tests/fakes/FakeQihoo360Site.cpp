/*
 * Serves a page-driven search site. /old returns an HTML page with its own small $ helper and a
 * script, and /search returns one page of listings as JSON. The search button asks /search for
 * page 0 in summary form. Each answer is applied after a random 80–199 ms delay, and only if no
 * newer ask was made in the meantime. Paging links ask /search again with the answer's search text
 * and the chosen page.
 */
#include "tests/fakes/FakeQihoo360Site.h"

#include "tests/fakes/FakeSearchText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantorel::test {

namespace {

// The page keeps the city, the last answer, the summary flag and a count of asks. Each answer sets
// the city and the header label, so the next ask sends the city the previous answer named. An
// answer without a keyword clears the panel, and an empty listing draws a no-result line. Example:
// total 25 in summary mode draws three rows and 查看全部25条结果. After that link is clicked, the whole
// page is drawn, with numbered links when there is more than one page.
const char* const kOldPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>360地图</title>
<script>
/* The page's own $: selections with each, find, val, click, text, html. */
(function () {
    function Sel(list) {
        var i;
        this.length = 0;
        for (i = 0; i < list.length; i++) { this[this.length++] = list[i]; }
    }
    Sel.prototype.each = function (fn) {
        var i;
        for (i = 0; i < this.length; i++) { if (fn.call(this[i], i, this[i]) === false) { break; } }
        return this;
    };
    Sel.prototype.find = function (selector) {
        var out = [];
        this.each(function () {
            var found = this.querySelectorAll(selector), j;
            for (j = 0; j < found.length; j++) { out.push(found[j]); }
        });
        return new Sel(out);
    };
    Sel.prototype.val = function (v) {
        if (arguments.length === 0) { return this.length ? this[0].value : undefined; }
        return this.each(function () { this.value = v; });
    };
    Sel.prototype.click = function () { return this.each(function () { this.click(); }); };
    Sel.prototype.text = function (t) {
        if (arguments.length === 0) { return this.length ? this[0].textContent : ''; }
        return this.each(function () { this.textContent = t; });
    };
    Sel.prototype.html = function (h) { return this.each(function () { this.innerHTML = h; }); };
    window.$ = function (s) {
        if (typeof s === 'string') { return new Sel(document.querySelectorAll(s)); }
        if (s && s.nodeType) { return new Sel([s]); }
        return new Sel([]);
    };
})();
</script>
</head>
<body>
<div id="header"><span id="cityName">北京</span>
<input id="keywordTxt" type="text" autocomplete="off"><button id="searchButton">搜索</button></div>
<div id="panel"></div>
<script>
(function ($) {
    var city = '北京市', text = '', answer = null, summary = false, asked = 0;
    function esc(s) { return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;'); }
    function later(fn) { setTimeout(fn, 80 + Math.floor(Math.random() * 120)); }
    function row(p) {
        var html = '<div class="list_item_details"><h4 class="list_item_title">' + esc(p.name) + '- 详情>></h4>';
        if (p.address) { html += '<p class="list_item_address">地址：' + esc(p.address) + '</p>'; }
        if (p.phone) { html += '<p class="poi_address tel">' + esc(p.phone) + '</p>'; }
        return html + '</div>';
    }
    function draw() {
        var html = '', pois = answer ? answer.pois : [], shown = summary ? Math.min(pois.length, 3) : pois.length, i;
        for (i = 0; i < shown; i++) { html += row(pois[i]); }
        if (answer && pois.length === 0) { html = '<div class="no-result">未找到相关结果</div>'; }
        if (answer && summary && answer.total > shown) {
            html += '<div class="show-all-poi">查看全部' + answer.total + '条结果</div>';
        } else if (answer && answer.pages > 1) {
            html += '<div class="list_page">';
            if (answer.page > 0) { html += '<a href="javascript:void(0)" data-page="' + (answer.page - 1) + '">上一页</a>'; }
            for (i = 0; i < answer.pages; i++) {
                html += '<a href="javascript:void(0)" data-page="' + i + '">' + (i + 1) + '</a>';
            }
            if (answer.page + 1 < answer.pages) {
                html += '<a href="javascript:void(0)" data-page="' + (answer.page + 1) + '">下一页</a>';
            }
            html += '</div>';
        }
        $('#panel').html(html);
    }
    function ask(pageWanted, searchText, asSummary) {
        var mine = ++asked, xhr = new XMLHttpRequest();
        xhr.open('GET', '/search?city=' + encodeURIComponent(city) + '&q=' + encodeURIComponent(searchText) +
                 '&page=' + pageWanted);
        xhr.onloadend = function () {
            var a = null;
            try { a = JSON.parse(xhr.responseText); } catch (e) { a = null; }
            later(function () {
                if (mine !== asked || !a) { return; }
                city = a.city;
                $('#cityName').text(a.label);
                answer = a.keyword ? a : null;
                summary = asSummary;
                draw();
            });
        };
        xhr.send();
    }
    document.getElementById('searchButton').addEventListener('click', function () {
        text = $('#keywordTxt').val();
        ask(0, text, true);
    });
    document.getElementById('panel').addEventListener('click', function (e) {
        var t = e.target;
        if (!t || !answer) { return; }
        if (t.className === 'show-all-poi') { later(function () { summary = false; draw(); }); }
        if (t.getAttribute('data-page') !== null) { ask(+t.getAttribute('data-page'), answer.text, false); }
    });
})(window.$);
</script>
</body></html>
)HTML";

} // namespace

// The server's handler calls back into answer with this object. services is held by reference and
// must outlive the site.
FakeQihoo360Site::FakeQihoo360Site(FakeMapServices& services)
    : services_(services), server_([this](const HttpRequest& r) { return answer(r); }) {}

// Any path other than /search and /old gets 404. The page itself waits takePageLoadDelay before it
// is sent.
HttpResponse FakeQihoo360Site::answer(const HttpRequest& request) {
    if (request.path() == QLatin1String("/search"))
        return search(request);
    HttpResponse r;
    if (request.path() != QLatin1String("/old")) {
        r.status = 404;
        r.body = "not found";
        return r;
    }
    r.body = servedPage(kOldPage);
    r.delayMs = takePageLoadDelay();
    return r;
}

// readFakeSearchText turns the city and the text into a city, a place and a keyword. Without a
// keyword only city, label, text and page come back, and nothing is logged. Pages are 0-based, and
// negative values clamp to 0.
HttpResponse FakeQihoo360Site::search(const HttpRequest& request) {
    const QString text = request.query("q");
    const FakeSearchText s = readFakeSearchText(services_.dataset(), request.query("city"), text);
    const int page = qMax(0, request.query("page").toInt());
    QJsonObject out{{"city", s.city}, {"label", fakeCityLabel(s.city)}, {"text", text}, {"page", page}};
    if (!s.keyword.isEmpty()) {
        services_.logRequest(QStringLiteral("qihoo360 %1|%2|%3").arg(s.place, s.keyword).arg(page));
        const QList<FakePoi> all = services_.dataset().get(s.place, s.keyword);
        QJsonArray pois;
        // mid returns an empty list past the end. Example, with a page size of 10 and 25 listings:
        // page 2 holds items 20..24, and pages is (25 + 9) / 10 = 3.
        for (const FakePoi& poi : all.mid(page * kPageSize, kPageSize))
            pois.append(QJsonObject{{"name", poi.name}, {"phone", poi.phone}, {"address", poi.address}});
        out["keyword"] = s.keyword;
        out["pois"] = pois;
        out["total"] = int(all.size());
        out["pages"] = int((all.size() + kPageSize - 1) / kPageSize);
    }
    HttpResponse r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(out).toJson(QJsonDocument::Compact);
    // The data answer has its own delay, apart from the page load delay.
    r.delayMs = dataDelayMs();
    return r;
}

} // namespace vantorel::test
