/*
 * Answers the Tianditu and Tencent JSON services on one local server. answer routes each request
 * by path to a handler. The handler reads the dataset, logs the request and looks up a page fault
 * under mutex_, then builds the page of listings outside the lock. It passes the body through
 * faulty, which applies the fault and the latency. Tencent requests also pass through per-key
 * accounting in tencentKeyStatus. The page sites registered at construction share the dataset and
 * the log, and writeEndpointsFile points each endpoints key at a site or at this server.
 */
#include "tests/fakes/FakeMapServices.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantorel::test {

namespace {
// Every body this file builds as a JSON object is serialized compactly here.
QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
} // namespace

// The server's handler calls back into answer with this object. addFakePageSites then registers
// the page sites, and each site holds this object by reference.
FakeMapServices::FakeMapServices() : server_([this](const HttpRequest& r) { return answer(r); }) {
    addFakePageSites(*this);
}

FakeMapServices::~FakeMapServices() = default;

void FakeMapServices::setPois(const QString& place, const QString& keyword, const QList<FakePoi>& pois) {
    dataset_.set(place, keyword, pois);
}

void FakeMapServices::logRequest(const QString& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ << line;
}

// Linear search in registration order: the first site with the key wins, so a duplicate key hides
// every later site.
FakePageSite* FakeMapServices::site(const QString& endpointKey) const {
    for (const auto& s : sites_)
        if (s->endpointKey() == endpointKey)
            return s.get();
    return nullptr;
}

// The key is place|start, so an empty place stores |start, the catch-all entry that faultFor falls
// back to for every place.
void FakeMapServices::setTianFault(int start, FakeFault fault, const QString& place) {
    std::lock_guard<std::mutex> lock(mutex_);
    tianFaults_[place + QLatin1Char('|') + QString::number(start)] = fault;
}

void FakeMapServices::setTencentFault(int pageIndex, FakeFault fault, const QString& place) {
    std::lock_guard<std::mutex> lock(mutex_);
    tencentFaults_[place + QLatin1Char('|') + QString::number(pageIndex)] = fault;
}

// A place-specific entry wins over the catch-all one. Example: place X, page 20 looks up X|20,
// then |20, else None.
FakeFault FakeMapServices::faultFor(const QMap<QString, FakeFault>& faults, const QString& place, int page) const {
    const QString suffix = QLatin1Char('|') + QString::number(page);
    return faults.value(place + suffix, faults.value(suffix, FakeFault::None));
}

void FakeMapServices::setTencentKey(const QString& key, const FakeTencentKey& rules) {
    std::lock_guard<std::mutex> lock(mutex_);
    tencentKeys_[key].rules = rules;
}

// Only the daily counts restart; request totals and the per-second windows are kept.
void FakeMapServices::newTencentDay() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (KeyUse& use : tencentKeys_)
        use.usedToday = 0;
}

QStringList FakeMapServices::tencentAnswered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tencentAnswered_;
}

int FakeMapServices::tencentRequestsWith(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tencentKeys_.value(key).requests;
}

// A key without rules is accepted only if it is the built-in valid key, and then nothing is
// counted; any other unknown key gets 311. For a key with rules every request counts in requests,
// but only answered ones count in usedToday and in the per-second window.
int FakeMapServices::tencentKeyStatus(const QString& key, QString* message) {
    if (!tencentKeys_.contains(key)) {
        if (key == validTencentKey())
            return 0;
        *message = QStringLiteral("key格式错误");
        return 311;
    }
    KeyUse& use = tencentKeys_[key];
    ++use.requests;
    // A refusal is checked first and returns before the quota and the window are touched; a status
    // missing from the table gets a generic message.
    if (use.rules.refusal) {
        static const QMap<int, QString> words{{110, "请求来源未被授权"}, {112, "IP未被授权"}, {190, "无效的KEY"},
                                              {199, "此key未开启webservice功能"}};
        *message = words.value(use.rules.refusal, QStringLiteral("请求被拒绝"));
        return use.rules.refusal;
    }
    // Example: with dailyQuota 2 two requests are answered that day; the third sees usedToday 2
    // and gets 121 until newTencentDay.
    if (use.rules.dailyQuota >= 0 && use.usedToday >= use.rules.dailyQuota) {
        *message = QStringLiteral("此key每日调用量已达到上限");
        return 121;
    }
    // A sliding one-second window: stamps 1000 ms old or older are dropped first. With perSecond 2
    // and stamps at now-300 and now-1000, only one stamp remains, so this request is answered and
    // stamped.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!use.recentMs.isEmpty() && now - use.recentMs.first() >= 1000)
        use.recentMs.removeFirst();
    if (use.rules.perSecond >= 0 && use.recentMs.size() >= use.rules.perSecond) {
        *message = QStringLiteral("此key每秒请求量已达到上限");
        return 120;
    }
    use.recentMs.append(now);
    ++use.usedToday;
    return 0;
}

void FakeMapServices::setTencentRateLimited(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    tencentRateLimited_ = n;
}

void FakeMapServices::setHangMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    hangMs_ = ms;
}

void FakeMapServices::setLatencyMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    latencyMs_ = ms;
}

// Keys no registered site claims point at this server. If the file cannot be opened nothing is
// written, yet the path is still returned.
QString FakeMapServices::writeEndpointsFile(const QString& dir) const {
    const QString path = QDir(dir).filePath(QStringLiteral("endpoints.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray text = "[endpoints]\n";
        for (const char* key : {"gaode", "qihoo360", "baidu", "sogou", "tencent", "tuba", "tianditu"}) {
            const FakePageSite* own = site(QLatin1String(key));
            text += QByteArray(key) + "=" + (own ? own->baseUrl() : baseUrl()).toUtf8() + "\n";
        }
        file.write(text);
    }
    return path;
}

QStringList FakeMapServices::requestLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

// Any other path gets 404 here; the page sites answer their own paths on their own ports.
HttpResponse FakeMapServices::answer(const HttpRequest& request) {
    if (request.path() == QLatin1String("/data/qpoi"))
        return tianditu(request);
    if (request.path() == QLatin1String("/ws/place/v1/search"))
        return tencent(request);
    return HttpResponse{404, "text/plain", "not found", 0, {}};
}

// Http500 replaces the body. MalformedJson keeps the first half of the good body and appends a
// string, so the result no longer parses as one object. Hang sends the good body after hangMs_.
// The global latency then raises any smaller delay: a hang of 12000 with latency 50 stays 12000.
// Takes mutex_ itself, so callers must not hold it.
HttpResponse FakeMapServices::faulty(FakeFault fault, const QByteArray& goodBody) {
    HttpResponse r;
    r.contentType = "application/json; charset=utf-8";
    switch (fault) {
    case FakeFault::Http500:
        r.status = 500;
        r.body = "Internal Server Error";
        break;
    case FakeFault::MalformedJson: r.body = goodBody.left(goodBody.size() / 2) + "\"query ok\""; break;
    case FakeFault::Hang: {
        std::lock_guard<std::mutex> lock(mutex_);
        r.delayMs = hangMs_;
        r.body = goodBody;
        break;
    }
    case FakeFault::None: r.body = goodBody; break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    r.delayMs = std::max(r.delayMs, latencyMs_);
    return r;
}

// A postStr that is missing or not an object, or a type other than query, gets return code 400
// inside an HTTP 200 answer. Example: keyWord "A B C " with start 10 and count 5 reads city A and
// keyword C and returns items 10..14. count defaults to 300.
HttpResponse FakeMapServices::tianditu(const HttpRequest& request) {
    const QJsonObject post = QJsonDocument::fromJson(request.query(QStringLiteral("postStr")).toUtf8()).object();
    if (post.isEmpty() || request.query(QStringLiteral("type")) != QLatin1String("query"))
        return HttpResponse{200, "application/json", R"({"resultType":0,"returncode":"400","msg":"bad postStr"})", 0,
                            {}};
    // keyWord is "city district keyword ": the first and last words count.
    const QStringList words = post.value(QLatin1String("keyWord")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString city = words.value(0);
    const QString keyword = words.size() > 1 ? words.last() : QString();
    const int start = post.value(QLatin1String("start")).toInt();
    const int count = post.value(QLatin1String("count")).toInt(300);
    QList<FakePoi> all;
    FakeFault fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_ << QStringLiteral("tianditu %1|%2|%3").arg(city, keyword).arg(start);
        all = dataset_.get(city, keyword);
        fault = faultFor(tianFaults_, city, start);
    }
    QJsonArray pois;
    // hotPointID is the index in the full listing, so ids stay the same across pages.
    for (int i = start; i < all.size() && i < start + count; ++i) {
        const FakePoi& p = all[i];
        QJsonObject o{{"name", p.name}, {"address", p.address}, {"hotPointID", QString::number(i)}};
        if (!p.phone.isNull())
            o["phone"] = p.phone;
        if (p.hasLocation)
            o["lonlat"] = QString::number(p.lng, 'g', 12) + QLatin1Char(' ') + QString::number(p.lat, 'g', 12);
        pois.append(o);
    }
    // count is the size of the whole listing, not of the page; pois is left out when the page is
    // empty.
    QJsonObject out{{"resultType", 1}, {"count", int(all.size())}, {"keyWord", keyword}};
    if (!pois.isEmpty())
        out["pois"] = pois;
    return faulty(fault, json(out));
}

// The boundary region(...,0) is unwrapped to the region inside it: region(AB,0), of size 12, gives
// mid(7, 2) = AB. Any other form is used as sent.
HttpResponse FakeMapServices::tencent(const HttpRequest& request) {
    const QString key = request.query(QStringLiteral("key"));
    QString region = request.query(QStringLiteral("boundary"));
    if (region.startsWith(QLatin1String("region(")) && region.endsWith(QLatin1String(",0)")))
        region = region.mid(7, region.size() - 10);
    const QString keyword = request.query(QStringLiteral("keyword")).trimmed();
    const int pageSize = request.query(QStringLiteral("page_size")).toInt();
    const int page = request.query(QStringLiteral("page_index")).toInt();
    QList<FakePoi> all;
    FakeFault fault;
    int status = 0;
    QString message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_ << QStringLiteral("tencent %1|%2|%3").arg(region, keyword).arg(page);
        all = dataset_.get(region, keyword);
        fault = faultFor(tencentFaults_, region, page);
        status = tencentKeyStatus(key, &message);
        if (status == 0 && fault == FakeFault::None && pageSize >= 1 && pageSize <= 20 && page >= 1)
            tencentAnswered_ << QStringLiteral("%1|%2|%3").arg(region, keyword).arg(page);
    }
    {
        // A forced rate limit comes before the key status and counts down by one per request.
        std::lock_guard<std::mutex> lock(mutex_);
        if (tencentRateLimited_ > 0) {
            --tencentRateLimited_;
            return HttpResponse{200, "application/json",
                                json({{"status", 120}, {"message", "此key每秒请求量已达到上限"}}), 0, {}};
        }
    }
    if (status != 0)
        return HttpResponse{200, "application/json", json({{"status", status}, {"message", message},
                                                             {"request_id", "x"}}),
                            0, {}};
    // page_size must be 1..20 and page_index starts at 1. A missing or non-numeric value reads as
    // 0 and fails here.
    if (pageSize < 1 || pageSize > 20 || page < 1)
        return HttpResponse{200, "application/json", json({{"status", 310}, {"message", "请求参数信息有误"}}), 0, {}};
    QJsonArray data;
    // Example: page 2 with page_size 10 returns indices 10..19, and each id is the index in the
    // full listing.
    for (int i = (page - 1) * pageSize; i < all.size() && i < page * pageSize; ++i) {
        const FakePoi& p = all[i];
        QJsonObject o{{"id", QString::number(i)}, {"title", p.name}, {"address", p.address},
                      {"category", "美食:中餐厅"}, {"type", 0}};
        if (!p.phone.isNull())
            o["tel"] = p.phone;
        if (p.hasLocation)
            o["location"] = QJsonObject{{"lat", p.lat}, {"lng", p.lng}};
        data.append(o);
    }
    const QJsonObject out{{"status", 0}, {"message", "query ok"}, {"count", int(all.size())},
                          {"request_id", "fake"}, {"data", data}};
    return faulty(fault, json(out));
}

} // namespace vantorel::test
