// Fake map services on 127.0.0.1 for tests, benchmarks and trying the
// collector by hand. They answer the Tianditu POI query (/data/qpoi) and the
// Tencent place search (/ws/place/v1/search) with the JSON members the
// providers read, from a dataset the test sets, and can be told to fail:
// HTTP 500, malformed JSON, or hanging past the clients' read time-out.
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"

#include <QList>
#include <QMap>
#include <QString>
#include <mutex>

namespace vantorel::test {

struct FakePoi {
    QString name;
    QString phone;
    QString address;
    double lng = 0;
    double lat = 0;
    bool hasLocation = true;
};

enum class FakeFault { None, Http500, MalformedJson, Hang };

class FakeMapServices {
public:
    FakeMapServices();

    // POIs for a place and keyword. For Tianditu the place is the city; for
    // Tencent the region as sent (city immediately followed by district).
    void setPois(const QString& place, const QString& keyword, const QList<FakePoi>& pois);
    // A fault on one page: Tianditu by its "start" value, Tencent by its
    // page_index; for one place only, or for every place when place is
    // empty. Every request of that page gets the fault.
    void setTianFault(int start, FakeFault fault, const QString& place = {});
    void setTencentFault(int pageIndex, FakeFault fault, const QString& place = {});
    // How long a hanging page waits before it answers.
    void setHangMs(int ms);
    // Every answer waits this long first, as a slow service does.
    void setLatencyMs(int ms);

    static QString validTencentKey() { return QStringLiteral("TESTKEY-0123456789"); }
    QString baseUrl() const { return server_.baseUrl(); }
    // Writes an [endpoints] file pointing every service here; returns its path.
    QString writeEndpointsFile(const QString& dir) const;

    // Requests seen so far, as "<service> <place>|<keyword>|<page>".
    QStringList requestLog() const;

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse tianditu(const HttpRequest& request);
    HttpResponse tencent(const HttpRequest& request);
    HttpResponse faulty(FakeFault fault, const QByteArray& goodBody);

    mutable std::mutex mutex_;
    QMap<QString, QList<FakePoi>> pois_;  // "place|keyword"
    FakeFault faultFor(const QMap<QString, FakeFault>& faults, const QString& place, int page) const;
    QMap<QString, FakeFault> tianFaults_;  // "place|page", place may be empty
    QMap<QString, FakeFault> tencentFaults_;
    int hangMs_ = 12000;
    int latencyMs_ = 0;
    QStringList log_;
    LocalHttpServer server_;
};

} // namespace vantorel::test
