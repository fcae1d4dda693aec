/*
 * Serves the Tuba search page at "/search/", sends "/search" there with a 301, answers result
 * pages as JSON at "/search/list", and gives 404 for anything else. The page script reads its
 * fragment, asks "/search/list" and draws after a short random delay. Its serial counter drops
 * answers to searches that a newer one has replaced. Because a hashchange reruns the search, the
 * pager links are plain fragment links. setWithoutDetailLink and setFault fill state guarded by
 * mutex_, and list() copies that state under the lock before it builds the answer.
 */
#include "tests/fakes/FakeTubaSite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantorel::test {

namespace {

// fragment() decodes each value, keeping the raw text when the escape is malformed. search()
// clears the list and pager at once and defaults pn to "1" and rn to 10. A non-200 or unparsable
// answer shows the busy notice in "#msg". draw() computes pages = ceil(total / rn). "<" appears
// when pn > 1 and ">" when pn < pages, and zero pages shows the no-result notice.
const char* const kSearchPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>图吧搜索</title>
<script>
function $(selector, root) {
    var found = (root || document).querySelectorAll(selector), out = [], i;
    for (i = 0; i < found.length; i++) { out.push(found[i]); }
    return out;
}
</script>
</head>
<body>
<div id="main">
<div id="msg"></div>
<ul id="olResult"></ul>
<div id="pnBar"></div>
</div>
<script>
(function () {
    var serial = 0;
    var list = document.getElementById('olResult');
    var bar = document.getElementById('pnBar');
    var msg = document.getElementById('msg');

    function fragment() {
        var out = {}, parts = location.hash.replace(/^#/, '').split('&'), i, eq;
        for (i = 0; i < parts.length; i++) {
            eq = parts[i].indexOf('=');
            if (eq > 0) {
                try { out[parts[i].substring(0, eq)] = decodeURIComponent(parts[i].substring(eq + 1)); }
                catch (e) { out[parts[i].substring(0, eq)] = parts[i].substring(eq + 1); }
            }
        }
        return out;
    }

    function pageLink(q, pn) {
        return '#c=' + encodeURIComponent(q.c) + '&k=' + encodeURIComponent(q.k) + '&pn=' + pn +
            '&rn=' + q.rn + '&wf=' + (q.wf || 'ls');
    }

    function esc(s) { return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;'); }

    function draw(q, answer) {
        var html = '', i, p, pn = +q.pn, pages = Math.ceil(answer.total / q.rn);
        for (i = 0; i < answer.pois.length; i++) {
            p = answer.pois[i];
            html += '<li><div class="pic"></div><h2><a href="javascript:void(0)" class="name">' + esc(p.name) +
                '</a>' + (p.detail ? ' <a href="' + p.detail + '" target="_blank">详情</a>' : '') + '</h2>' +
                '<p class="addr">' + esc(p.address) + '</p><p class="tel">' + esc(p.phone) + '</p>' +
                '<p class="ops"><a href="javascript:void(0)">周边</a> <a href="javascript:void(0)">到这里</a></p></li>';
        }
        list.innerHTML = html;
        html = '';
        if (pn > 1) { html += '<a href="' + pageLink(q, pn - 1) + '">&lt;</a>'; }
        for (i = 1; i <= pages; i++) {
            html += i === pn ? '<span class="cur">' + i + '</span>' : '<a href="' + pageLink(q, i) + '">' + i + '</a>';
        }
        if (pn < pages) { html += '<a href="' + pageLink(q, pn + 1) + '">&gt;</a>'; }
        bar.innerHTML = html;
        msg.textContent = pages ? '' : '没有找到相关结果';
    }

    function search() {
        var q = fragment(), mine = ++serial, xhr;
        list.innerHTML = '';
        bar.innerHTML = '';
        msg.textContent = '正在搜索…';
        q.pn = q.pn || '1';
        q.rn = +q.rn || 10;
        xhr = new XMLHttpRequest();
        xhr.open('GET', '/search/list?c=' + encodeURIComponent(q.c || '') + '&k=' + encodeURIComponent(q.k || '') +
            '&pn=' + encodeURIComponent(q.pn) + '&rn=' + q.rn);
        xhr.onloadend = function () {
            setTimeout(function () {
                var answer = null;
                if (mine !== serial) { return; }
                try { answer = xhr.status === 200 ? JSON.parse(xhr.responseText) : null; } catch (e) { answer = null; }
                if (!answer) { msg.textContent = '服务繁忙，请稍后再试'; return; }
                draw(q, answer);
            }, 60 + Math.floor(Math.random() * 60));
        };
        xhr.send();
    }

    window.addEventListener('hashchange', search);
    search();
})();
</script>
</body></html>
)HTML";

} // namespace

// server_ is declared last, so the mutex, sets and service reference the handler uses already
// exist when it is built.
FakeTubaSite::FakeTubaSite(FakeMapServices& services)
    : services_(services), server_([this](const HttpRequest& r) { return answer(r); }) {}

// Names are added to the set, and names from earlier calls stay.
void FakeTubaSite::setWithoutDetailLink(const QStringList& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const QString& n : names)
        withoutDetail_.insert(n);
}

void FakeTubaSite::setFault(int pn, FakeFault fault, const QString& place) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty place gives a key such as "|3", which list() uses as the fallback for every place.
    // A second call with the same key replaces the fault.
    faults_[place + QLatin1Char('|') + QString::number(pn)] = fault;
}

// The number is the listing's index across all pages plus one, as in list(). With n = 10, this is
// the first entry of page 2 when rn is 10, and the link is "/poi/11.html".
QString FakeTubaSite::detailUrl(int n) const { return baseUrl() + QStringLiteral("/poi/%1.html").arg(n + 1); }

HttpResponse FakeTubaSite::answer(const HttpRequest& request) {
    const QString path = request.path();
    if (path == QLatin1String("/search/"))
        return HttpResponse{200, "text/html; charset=utf-8", servedPage(kSearchPage), 0, {}};
    if (path == QLatin1String("/search/list"))
        return list(request);
    // Only the exact path "/search" is redirected; "/search/" is served above.
    if (path == QLatin1String("/search"))
        return HttpResponse{301, "text/html", "", 0, {{"Location", "/search/"}}};
    return HttpResponse{404, "text/plain", "not found", 0, {}};
}

HttpResponse FakeTubaSite::list(const HttpRequest& request) {
    const QString place = request.query(QStringLiteral("c"));
    const QString keyword = request.query(QStringLiteral("k"));
    // A missing, non-numeric or non-positive pn reads as page 1.
    const int pn = std::max(1, request.query(QStringLiteral("pn")).toInt());
    // rn is held to 1..50, so "rn=100" serves 50 rows and a missing rn serves 1.
    const int rn = std::clamp(request.query(QStringLiteral("rn")).toInt(), 1, 50);
    // Logging comes before any fault is applied, so failing pages are logged too.
    services_.logRequest(QStringLiteral("tuba %1|%2|%3").arg(place, keyword).arg(pn));

    FakeFault fault = FakeFault::None;
    QSet<QString> withoutDetail;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString suffix = QLatin1Char('|') + QString::number(pn);
        // The fault set for this place wins, then the every-place entry, then None. Example:
        // setFault(2, Http500) and setFault(2, Hang, "杭州市") make page 2 of 杭州市 hang and page 2 of
        // other places fail with 500.
        fault = faults_.value(place + suffix, faults_.value(suffix, FakeFault::None));
        // The set is copied so that the loop below runs without holding the lock.
        withoutDetail = withoutDetail_;
    }
    const QList<FakePoi> all = services_.dataset().get(place, keyword);
    QJsonArray pois;
    // Rows (pn-1)*rn through pn*rn-1, cut off at the list's end. With pn = 3 and rn = 10 these are
    // indices 20 to 29.
    for (int i = (pn - 1) * rn; i < all.size() && i < pn * rn; ++i) {
        const FakePoi& p = all[i];
        QJsonObject o{{"name", p.name}, {"phone", p.phone}, {"address", p.address}};
        if (!withoutDetail.contains(p.name))
            o["detail"] = QStringLiteral("/poi/%1.html").arg(i + 1);
        pois.append(o);
    }
    // "total" counts every row, not just this page's, so the script can size the pager from it.
    QByteArray body = QJsonDocument(QJsonObject{{"total", int(all.size())}, {"pois", pois}}).toJson(QJsonDocument::Compact);

    HttpResponse r;
    r.contentType = "application/json; charset=utf-8";
    r.body = body;
    switch (fault) {
    case FakeFault::Http500:
        r.status = 500;
        r.body = "Internal Server Error";
        break;
    // Half a JSON body fails JSON.parse in the page, which then shows the busy notice.
    case FakeFault::MalformedJson: r.body = body.left(body.size() / 2); break;
    // Only Hang sets a delay; every other outcome is answered without one.
    case FakeFault::Hang: r.delayMs = 12000; break;
    case FakeFault::None: break;
    }
    return r;
}

} // namespace vantorel::test
