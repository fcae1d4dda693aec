#include "tests/fakes/FakeBaiduSite.h"

#include "providers/BaiduMercator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace vantorel::test {

namespace {

// The map page. Its own `$` is a plain getElementById helper; it has no
// noConflict, so a script that expects the page-script library fails on it.
const char* const kMapPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>百度地图</title>
<script>
function $(id) { return document.getElementById(id); }
</script>
</head>
<body>
<div id="search"><input id="sole-input" type="text" autocomplete="off"><button id="search-button">搜索</button></div>
<div id="results"></div>
<iframe src="/frame?n=1" style="display:none"></iframe>
<iframe src="/frame?n=2" style="display:none"></iframe>
<script>
(function () {
    var query = '', page = 0, busy = false;

    function requestUrl(pn) {
        return '/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=direct&pcevaname=pc4.1&qt=s' +
            '&da_src=' + (pn === 0 ? 'searchBox.button' : 'pcmappg.page') +
            '&wd=' + encodeURIComponent(query) + '&c=179&src=0&wd2=&pn=' + pn + '&sug=0&l=12' +
            '&b=(13360000,3500000;13400000,3540000)&from=webmap&biz_forward=%7B%22scaler%22:1%7D' +
            '&auth=ZmFrZQ%3D%3D&device_ratio=1&tn=B_NORMAL_MAP&nn=' + (pn * 10) + '&u_loc=&ie=utf-8&t=' + Date.now();
    }

    function render(answer, pn) {
        var box = $('results'), html = '', i, hits = answer && answer.content ? answer.content : [];
        for (i = 0; i < hits.length; i++) {
            html += '<li class="poi">' + String(hits[i].name).replace(/</g, '&lt;') + '</li>';
        }
        box.innerHTML = '<ul>' + html + '</ul>';
        if (answer && answer.result && answer.result.total > (pn + 1) * 10) {
            var next = document.createElement('a');
            next.setAttribute('tid', 'toNextPage');
            next.href = 'javascript:void(0)';
            next.textContent = '下一页';
            next.addEventListener('click', function () { load(page + 1); });
            box.appendChild(next);
        }
    }

    function load(pn) {
        if (busy) { return; }
        busy = true;
        var xhr = new XMLHttpRequest();
        xhr.open('GET', requestUrl(pn));
        xhr.onloadend = function () {
            var answer = null;
            try { answer = JSON.parse(xhr.responseText); } catch (e) { answer = null; }
            setTimeout(function () { page = pn; busy = false; render(answer, pn); }, 120);
        };
        xhr.send();
    }

    $('search-button').addEventListener('click', function () {
        query = $('sole-input').value;
        setTimeout(function () { load(0); }, 30);
    });
})();
</script>
</body></html>
)HTML";

// JSON as the service writes it: non-ASCII as \uXXXX, "/" as "\/".
QByteArray serviceJson(const QJsonObject& object) {
    const QString compact = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(compact.size() * 2);
    for (const QChar c : compact) {
        // QJsonDocument already writes quotes as \" in ASCII, so only the slash needs escaping
        // here.
        if (c == QLatin1Char('/'))
            out += "\\/";
        else if (c.unicode() > 0x7e)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        else
            out += char(c.unicode());
    }
    return out;
}

} // namespace

// The header declares server_ last, so services_, mutex_ and faults_ are constructed before the
// server can call answer().
FakeBaiduSite::FakeBaiduSite(FakeMapServices& services)
    : services_(services), server_([this](const HttpRequest& r) { return answer(r); }) {}

void FakeBaiduSite::setFault(int pn, FakeFault fault, const QString& place) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is "place|pn". An empty place gives "|pn", which search() uses as the fallback for
    // every place. A second call with the same place and pn replaces the earlier fault.
    faults_[place + QLatin1Char('|') + QString::number(pn)] = fault;
}

// Bisects y over [0, 2e7] for 200 rounds. That is far more halvings than a double can resolve, so
// low and high end up adjacent, and a latitude below the value for y = 0 ends at my ≈ 0. The
// band's longitude is c[0] + c[1]·mx, so mx is solved directly.
void FakeBaiduSite::toMercator(double lng, double lat, double& mx, double& my) {
    // Latitude grows with y: search y by halving, then x follows from the
    // band's linear longitude.
    double low = 0;
    double high = 2.0e7;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        double l = 0, b = 0;
        baidu::mercatorToDegrees(0, mid, l, b);
        (b < lat ? low : high) = mid;
    }
    my = (low + high) / 2;
    const baidu::MercatorBand& band = baidu::mercatorBand(my);
    mx = (lng - band.c[0]) / band.c[1];
}

// The two hidden iframes load /frame and get an empty page. Any path other than "/" gets a 404.
// "/" with qt=s is a search, and anything else gets the map page as served now, with the element
// renamed when the site is changed.
HttpResponse FakeBaiduSite::answer(const HttpRequest& request) {
    if (request.path() == QLatin1String("/frame")) {
        HttpResponse r;
        r.body = "<!DOCTYPE html><html><body></body></html>";
        return r;
    }
    if (request.path() != QLatin1String("/")) {
        HttpResponse r;
        r.status = 404;
        r.body = "not found";
        return r;
    }
    if (request.query("qt") == QLatin1String("s"))
        return search(request);
    HttpResponse r;
    r.body = servedPage(kMapPage);
    return r;
}

HttpResponse FakeBaiduSite::search(const HttpRequest& request) {
    // The last space-separated word is the keyword and the rest is joined without spaces as the
    // place. For example, "杭州市 西湖区 餐饮" gives place "杭州市西湖区" and keyword "餐饮". A single word leaves
    // the place empty.
    QStringList words = request.query("wd").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString keyword = words.isEmpty() ? QString() : words.takeLast();
    const QString place = words.join(QString());
    // A missing or non-numeric pn reads as 0, the first page.
    const int pn = request.query("pn").toInt();
    services_.logRequest(QStringLiteral("baidu %1|%2|%3").arg(place, keyword).arg(pn));

    const QList<FakePoi> pois = services_.dataset().get(place, keyword);
    // Pages hold ten listings each: pn 2 takes listings 20 to 29.
    const QList<FakePoi> hits = pois.mid(pn * kPageSize, kPageSize);
    HttpResponse r;
    r.contentType = "application/json; charset=utf-8";
    // A negative pn is answered as empty whatever the slice held. This literal puts "result"
    // first, while the answer built below comes out as "content" then "result" because QJsonObject
    // writes its keys in sorted order.
    if (hits.isEmpty() || pn < 0) {
        r.body = R"({"result":{"type":1,"error":0,"total":0},"content":[]})";
    } else {
        QJsonArray content;
        for (const FakePoi& poi : hits) {
            QJsonObject hit{{"name", poi.name}, {"tel", poi.phone}, {"addr", poi.address}, {"uid", "f00d"}};
            // Listings without a location get no x or y members.
            if (poi.hasLocation) {
                double mx = 0, my = 0;
                toMercator(poi.lng, poi.lat, mx, my);
                // Metres times 100, rounded to an integer and sent as a string: mx 12958000.5
                // becomes "1295800050".
                hit["x"] = QString::number(std::llround(mx * 100));
                hit["y"] = QString::number(std::llround(my * 100));
            }
            content.append(hit);
        }
        // total counts every listing, not just this page; the page shows a next link while total >
        // (pn+1)*10.
        QJsonObject result{{"type", 11}, {"error", 0}, {"total", int(pois.size())}};
        r.body = serviceJson(QJsonObject{{"content", content}, {"result", result}});
    }

    FakeFault fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString suffix = QLatin1Char('|') + QString::number(pn);
        // A fault for this place wins; otherwise the any-place "|pn" entry applies, and with
        // neither the answer is left alone.
        fault = faults_.value(place + suffix, faults_.value(suffix, FakeFault::None));
    }
    switch (fault) {
    case FakeFault::Http500:
        r.status = 500;
        r.contentType = "text/html; charset=utf-8";
        r.body = "Internal Server Error";
        break;
    // Sends the first half of the body, keeping status 200 and the JSON content type, so only
    // parsing fails.
    case FakeFault::MalformedJson: r.body = r.body.left(r.body.size() / 2); break;
    case FakeFault::Hang: r.delayMs = 12000; break;
    case FakeFault::None: break;
    }
    return r;
}

} // namespace vantorel::test
