// Fake map services on 127.0.0.1 for tests, benchmarks and trying the
// collector by hand. They answer the Tianditu POI query (/data/qpoi) and the
// Tencent place search (/ws/place/v1/search) with the JSON members the
// providers read, from a dataset the test sets, and can be told to fail:
// HTTP 500, malformed JSON, or hanging past the clients' read time-out. The
// page-driven services are sites of their own (FakePageSite), each on its
// own port, reading the same dataset.
// Thread-safe: the servers answer on their own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeDataset.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace vantorel::test {

enum class FakeFault { None, Http500, MalformedJson, Hang };

// How the fake Tencent service treats one key: a daily quota (requests
// answered per day; beyond it status 121), a per-second limit (beyond it
// status 120), or a refusal status it always answers (110, 112, 190...).
// Refused requests do not count against the quota. -1 / 0: no such rule.
struct FakeTencentKey {
    int dailyQuota = -1;
    int perSecond = -1;
    int refusal = 0;
};

class FakeMapServices {
public:
    FakeMapServices();
    ~FakeMapServices();
    FakeMapServices(const FakeMapServices&) = delete;
    FakeMapServices& operator=(const FakeMapServices&) = delete;

    // POIs for a place and keyword. For Tianditu the place is the city; for
    // Tencent the region as sent (city immediately followed by district).
    void setPois(const QString& place, const QString& keyword, const QList<FakePoi>& pois);
    // A fault on one page: Tianditu by its "start" value, Tencent by its
    // page_index; for one place only, or for every place when place is
    // empty. Every request of that page gets the fault.
    void setTianFault(int start, FakeFault fault, const QString& place = {});
    void setTencentFault(int pageIndex, FakeFault fault, const QString& place = {});
    // The next n Tencent requests are refused with the per-second limit
    // (status 120), as the service does when asked too fast.
    void setTencentRateLimited(int n);
    // How long a hanging page waits before it answers.
    void setHangMs(int ms);
    // Every answer waits this long first, as a slow service does.
    void setLatencyMs(int ms);

    // The key the Tencent service accepts without limits (of the service's
    // form); setTencentKey adds more, each with its own rules.
    static QString validTencentKey() { return QStringLiteral("TESTK-EY012-34567-89ABC-DEFGH-JKLMN"); }
    void setTencentKey(const QString& key, const FakeTencentKey& rules);
    // A new day: every key's daily count starts again.
    void newTencentDay();
    // Pages the Tencent service answered with listings, as
    // "<region>|<keyword>|<page>", and requests per key.
    QStringList tencentAnswered() const;
    int tencentRequestsWith(const QString& key) const;
    QString baseUrl() const { return server_.baseUrl(); }
    // Writes an [endpoints] file pointing every service here; returns its path.
    QString writeEndpointsFile(const QString& dir) const;

    // Requests seen so far, as "<service> <place>|<keyword>|<page>".
    QStringList requestLog() const;
    // Page sites add their own lines here.
    void logRequest(const QString& line);

    FakeDataset& dataset() { return dataset_; }
    // A page site joins the services: its base URL goes into the endpoints
    // file under its key. Returns the site.
    template <class Site>
    Site& addSite(std::unique_ptr<Site> site) {
        Site& ref = *site;
        sites_.push_back(std::move(site));
        return ref;
    }
    // The site standing in for an endpoints key, or null.
    FakePageSite* site(const QString& endpointKey) const;

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse tianditu(const HttpRequest& request);
    HttpResponse tencent(const HttpRequest& request);
    HttpResponse faulty(FakeFault fault, const QByteArray& goodBody);

    mutable std::mutex mutex_;
    FakeDataset dataset_;
    std::vector<std::unique_ptr<FakePageSite>> sites_;
    FakeFault faultFor(const QMap<QString, FakeFault>& faults, const QString& place, int page) const;
    QMap<QString, FakeFault> tianFaults_;  // "place|page", place may be empty
    QMap<QString, FakeFault> tencentFaults_;
    struct KeyUse {
        FakeTencentKey rules;
        int usedToday = 0;
        int requests = 0;
        QList<qint64> recentMs;  // answered within the last second
    };
    QMap<QString, KeyUse> tencentKeys_;
    QStringList tencentAnswered_;
    // The status (and message) for this request with key, or 0 when it is
    // answered; counts the request. Called with mutex_ held.
    int tencentKeyStatus(const QString& key, QString* message);
    int tencentRateLimited_ = 0;
    int hangMs_ = 12000;
    int latencyMs_ = 0;
    QStringList log_;
    LocalHttpServer server_;
};

} // namespace vantorel::test
