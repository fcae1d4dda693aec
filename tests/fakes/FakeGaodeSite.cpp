#include "tests/fakes/FakeGaodeSite.h"

#include "tests/fakes/FakeMapServices.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace vantorel::test {

namespace {

// The API script. Each search sends one JSONP request to the site and hands
// the answer to its callback on a later turn of the page's event loop, as
// status and result: "complete" with info "OK", "no_data" with 0, or
// "error" with the service's info text.
const char kApiScript[] = R"JS(
(function () {
    var base = %BASE%, key = %KEY%, seq = 0;
    function later(fn) { setTimeout(fn, 5 + Math.floor(Math.random() * 20)); }
    function request(path, params, done) {
        var name = '__amapFake' + (++seq), q = [], k, tag = document.createElement('script');
        params.key = key;
        params.callback = name;
        for (k in params) { q.push(encodeURIComponent(k) + '=' + encodeURIComponent(params[k])); }
        window[name] = function (data) { delete window[name]; tag.parentNode.removeChild(tag); later(function () { done(data); }); };
        tag.onerror = function () { delete window[name]; later(function () { done({status: '0', info: 'SERVICE_NOT_AVAILABLE'}); }); };
        tag.src = base + path + '?' + q.join('&');
        document.head.appendChild(tag);
    }
    function LngLat(lng, lat) { this.lng = +lng; this.lat = +lat; }
    LngLat.prototype.getLng = function () { return this.lng; };
    LngLat.prototype.getLat = function () { return this.lat; };
    function poiList(data, options) {
        var pois = [], i, p;
        for (i = 0; i < data.pois.length; i++) {
            p = data.pois[i];
            pois.push({id: p.id, name: p.name, tel: p.tel, address: p.address, adname: p.adname,
                       cityname: p.cityname, location: new LngLat(p.lng, p.lat), type: '餐饮服务'});
        }
        return {count: data.count, pageIndex: options.pageIndex || 1, pageSize: options.pageSize || 10, pois: pois};
    }
    function answer(callback, data, options) {
        if (data.status !== '1') { callback('error', data.info); return; }
        if (data.count === 0) { callback('no_data', 0); return; }
        callback('complete', {info: 'OK', poiList: poiList(data, options)});
    }
    function PlaceSearch(options) { this.options = options || {}; }
    PlaceSearch.prototype.search = function (keyword, callback) {
        var o = this.options;
        request('/v3/place/text', {keywords: keyword, city: o.city || '', page: o.pageIndex || 1,
                                    offset: o.pageSize || 10}, function (data) { answer(callback, data, o); });
    };
    PlaceSearch.prototype.searchNearBy = function (keyword, center, radius, callback) {
        var o = this.options;
        request('/v3/place/around', {keywords: keyword, location: center.lng + ',' + center.lat, radius: radius,
                                      page: o.pageIndex || 1, offset: o.pageSize || 10},
                function (data) { answer(callback, data, o); });
    };
    function district(d) {
        var out = {name: d.name, level: d.level, center: new LngLat(d.lng, d.lat)}, i;
        if (d.districts) {
            out.districtList = [];
            for (i = 0; i < d.districts.length; i++) { out.districtList.push(district(d.districts[i])); }
        }
        return out;
    }
    function DistrictSearch(options) { this.options = options || {}; }
    DistrictSearch.prototype.search = function (keyword, callback) {
        var o = this.options;
        request('/v3/config/district', {keywords: keyword, level: o.level || '', subdistrict: o.subdistrict || 1},
                function (data) {
                    var list = [], i;
                    if (data.status !== '1') { callback('error', data.info); return; }
                    for (i = 0; i < data.districts.length; i++) { list.push(district(data.districts[i])); }
                    if (list.length === 0) { callback('no_data', {info: 'OK', districtList: []}); return; }
                    callback('complete', {info: 'OK', districtList: list});
                });
    };
    var known = {'AMap.PlaceSearch': PlaceSearch, 'AMap.DistrictSearch': DistrictSearch};
    function load(names, callback) {
        names = typeof names === 'string' ? [names] : names;
        later(function () {
            for (var i = 0; i < names.length; i++) {
                if (!known[names[i]]) { throw new Error('unknown plugin ' + names[i]); }
            }
            callback();
        });
    }
    window.AMap = {LngLat: LngLat, PlaceSearch: PlaceSearch, DistrictSearch: DistrictSearch, service: load,
                   plugin: load, version: '1.4.15'};
})();
)JS";

// Wraps the text in a one-element JSON array and strips the brackets, which leaves a quoted,
// escaped string literal ready to splice into the script. For example, a"b becomes ["a\"b"] and
// then "a\"b".
QByteArray jsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Metres between two points (equirectangular: plenty for a few kilometres).
double metres(double lng1, double lat1, double lng2, double lat2) {
    // Scales degree differences by the mean Earth radius, with longitude shrunk by the cosine of
    // the mean latitude. For example, 0.01° of latitude is about 0.01 × 0.017453 × 6371000 ≈ 1112
    // m.
    constexpr double kEarth = 6371000.0, kRad = 3.14159265358979323846 / 180.0;
    const double x = (lng2 - lng1) * kRad * std::cos((lat1 + lat2) / 2 * kRad);
    const double y = (lat2 - lat1) * kRad;
    return std::sqrt(x * x + y * y) * kEarth;
}

HttpResponse jsonp(const HttpRequest& request, const QJsonObject& body) {
    HttpResponse r;
    r.contentType = "application/javascript; charset=utf-8";
    // The answer is a call to the function named by the request's callback parameter, which the
    // script registers under a unique name for each request.
    r.body = request.query("callback").toUtf8() + "(" + QJsonDocument(body).toJson(QJsonDocument::Compact) + ");";
    return r;
}

} // namespace

FakeGaodeSite::FakeGaodeSite(FakeMapServices& services)
    : services_(services), server_([this](const HttpRequest& r) { return answer(r); }) {}

QString FakeGaodeSite::apiScriptUrl(const QString& key) const {
    // The key is percent-encoded so that any character survives in the query. answer() substitutes
    // it into the script, and the script adds it to every request it sends.
    return baseUrl() + QStringLiteral("/maps?v=1.4.15&key=") + QString::fromUtf8(QUrl::toPercentEncoding(key));
}

void FakeGaodeSite::setDistricts(const QString& city, const QList<FakeDistrict>& districts) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole district list of that city.
    districts_[city] = districts;
}

void FakeGaodeSite::setAdname(const QString& title, const QString& adname) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by listing name, so every listing with that name, in any place, gets the same adname.
    adnames_[title] = adname;
}

// Takes the MD5 of place, name and address, keeps the first eight hex digits in upper case and
// prefixes "B0". The same listing therefore gets the same id in text and around searches, and two
// listings sharing all three fields share an id.
QString FakeGaodeSite::poiId(const QString& place, const FakePoi& poi) {
    const QByteArray seed = (place + QLatin1Char('|') + poi.name + QLatin1Char('|') + poi.address).toUtf8();
    return QStringLiteral("B0") +
           QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex().left(8)).toUpper();
}

HttpResponse FakeGaodeSite::answer(const HttpRequest& request) {
    const QString path = request.path();
    if (path == QLatin1String("/maps")) {
        HttpResponse r;
        r.contentType = "application/javascript; charset=utf-8";
        // Inserts this server's address and the requested key as JS string literals, so the
        // script's JSONP requests come back here with the same key.
        r.body = QByteArray(kApiScript)
                     .replace("%BASE%", jsString(baseUrl()))
                     .replace("%KEY%", jsString(request.query(QStringLiteral("key"))));
        return r;
    }
    if (path.startsWith(QLatin1String("/place/"))) {
        HttpResponse r;
        // mid(7) drops "/place/". The rest is HTML-escaped so that it appears as plain text.
        r.body = "<!DOCTYPE html><html><body><h1>" + path.mid(7).toHtmlEscaped().toUtf8() + "</h1></body></html>";
        return r;
    }
    // Checked only after the script and /place/ pages have been served. A refusal is logged and
    // answered with status "0", which the script hands to the caller as 'error' with the info
    // text.
    if (request.query(QStringLiteral("key")) != validKey()) {
        services_.logRequest(QStringLiteral("gaode refused %1 %2|%3")
                                 .arg(path, request.query(QStringLiteral("city")), request.query(QStringLiteral("keywords"))));
        return jsonp(request, {{"status", "0"}, {"info", "INVALID_USER_KEY"}});
    }
    // Each handler returns compact JSON bytes that are parsed back into an object only so that
    // jsonp() can wrap them.
    if (path == QLatin1String("/v3/place/text"))
        return jsonp(request, QJsonDocument::fromJson(placeText(request)).object());
    if (path == QLatin1String("/v3/place/around"))
        return jsonp(request, QJsonDocument::fromJson(placeAround(request)).object());
    if (path == QLatin1String("/v3/config/district"))
        return jsonp(request, QJsonDocument::fromJson(district(request)).object());
    HttpResponse r;
    r.status = 404;
    r.body = "not found";
    return r;
}

namespace {
struct Hit {
    QString place;
    FakePoi poi;
};

// page counts from 1: page 2 with size 10 covers indices 10 to 19. Page 0 or a missing offset
// yields an empty pois list, while count still reports every hit. A name with no adname gets an
// empty string.
QJsonObject pageOf(const QList<Hit>& hits, int page, int size, const QMap<QString, QString>& adnames) {
    QJsonArray pois;
    for (int i = std::max(0, (page - 1) * size); i < hits.size() && i < page * size; ++i) {
        const Hit& h = hits[i];
        pois.append(QJsonObject{{"id", FakeGaodeSite::poiId(h.place, h.poi)},
                                {"name", h.poi.name},
                                {"tel", h.poi.phone},
                                {"address", h.poi.address},
                                {"adname", adnames.value(h.poi.name)},
                                {"cityname", h.place},
                                {"lng", h.poi.lng},
                                {"lat", h.poi.lat}});
    }
    return {{"status", "1"}, {"info", "OK"}, {"count", int(hits.size())}, {"pois", pois}};
}
} // namespace

QByteArray FakeGaodeSite::placeText(const HttpRequest& request) {
    // The city text is used unchanged as the dataset's place, so only listings stored under
    // exactly that place are found.
    const QString city = request.query(QStringLiteral("city"));
    const QString keyword = request.query(QStringLiteral("keywords"));
    const int page = request.query(QStringLiteral("page")).toInt();
    services_.logRequest(QStringLiteral("gaode text %1|%2|%3").arg(city, keyword).arg(page));
    QList<Hit> hits;
    for (const FakePoi& poi : services_.dataset().get(city, keyword))
        hits.append({city, poi});
    // The lock is taken only for reading adnames_; the dataset guards itself.
    std::lock_guard<std::mutex> lock(mutex_);
    return QJsonDocument(pageOf(hits, page, request.query(QStringLiteral("offset")).toInt(), adnames_))
        .toJson(QJsonDocument::Compact);
}

QByteArray FakeGaodeSite::placeAround(const HttpRequest& request) {
    const QString keyword = request.query(QStringLiteral("keywords"));
    const QStringList centre = request.query(QStringLiteral("location")).split(QLatin1Char(','));
    // A missing part of location reads as 0.
    const double lng = centre.value(0).toDouble(), lat = centre.value(1).toDouble();
    const double radius = request.query(QStringLiteral("radius")).toDouble();
    const int page = request.query(QStringLiteral("page")).toInt();
    services_.logRequest(QStringLiteral("gaode around %1|%2|%3").arg(request.query(QStringLiteral("location")), keyword).arg(page));
    // Every place's listings of the keyword within the radius, nearest first.
    QList<QPair<double, Hit>> near;
    for (const QString& key : services_.dataset().keys()) {
        // Keys are "place|keyword". Splitting at the last bar keeps any bar inside the place, and
        // only listings for the exact keyword count.
        const int bar = key.lastIndexOf(QLatin1Char('|'));
        if (key.mid(bar + 1) != keyword)
            continue;
        const QString place = key.left(bar);
        for (const FakePoi& poi : services_.dataset().get(place, keyword)) {
            const double d = metres(lng, lat, poi.lng, poi.lat);
            // Listings without a location are dropped even when their default 0,0 position lies
            // within the radius.
            if (poi.hasLocation && d <= radius)
                near.append({d, {place, poi}});
        }
    }
    // The stable sort keeps dataset key order, then listing order, among equal distances.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Hit> hits;
    for (const auto& n : near)
        hits.append(n.second);
    std::lock_guard<std::mutex> lock(mutex_);
    return QJsonDocument(pageOf(hits, page, request.query(QStringLiteral("offset")).toInt(), adnames_))
        .toJson(QJsonDocument::Compact);
}

QByteArray FakeGaodeSite::district(const HttpRequest& request) {
    const QString city = request.query(QStringLiteral("keywords"));
    services_.logRequest(QStringLiteral("gaode district %1").arg(city));
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonArray found;
    // An unknown city gets an empty list with status "1", which the script reports as 'no_data'.
    if (districts_.contains(city)) {
        QJsonArray districts;
        double lng = 0, lat = 0;
        for (const FakeDistrict& d : districts_.value(city)) {
            QJsonObject entry{{"name", d.name}, {"level", "district"}, {"lng", d.lng}, {"lat", d.lat}};
            if (!d.areas.isEmpty()) {
                QJsonArray areas;
                for (const FakeArea& a : d.areas)
                    areas.append(QJsonObject{{"name", a.name}, {"level", "biz_area"}, {"lng", a.lng}, {"lat", a.lat}});
                entry["districts"] = areas;
            }
            districts.append(entry);
            // Each district overwrites these, so the city's centre ends up as its last district's
            // position, or 0,0 when the list is empty.
            lng = d.lng;
            lat = d.lat;
        }
        found.append(QJsonObject{{"name", city}, {"level", "city"}, {"lng", lng}, {"lat", lat}, {"districts", districts}});
    }
    return QJsonDocument(QJsonObject{{"status", "1"}, {"info", "OK"}, {"districts", found}}).toJson(QJsonDocument::Compact);
}

} // namespace vantorel::test
