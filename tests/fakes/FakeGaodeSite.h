// A fake of the map JavaScript API subset the Gaode scripts use, served from
// its own origin: /maps is the API script (AMap.service, AMap.plugin,
// AMap.PlaceSearch with search and searchNearBy, AMap.DistrictSearch with
// business areas, AMap.LngLat). Like the real API, the script fetches its
// answers from the site by JSONP and calls back later (setTimeout), never
// within the call that asked. Listings come from the shared dataset: a city
// search reads the dataset under (city, keyword); a radius search looks at
// every place's listings of the keyword, so points of a neighbouring city
// come back when they lie within the radius. /place/<id> is a detail page.
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeDataset.h"

#include <QList>
#include <QMap>
#include <QString>
#include <mutex>

namespace vantorel::test {

class FakeMapServices;

// One business area, or a district; a district without areas of its own is
// answered without a sub-list.
struct FakeArea {
    QString name;
    double lng = 0;
    double lat = 0;
};
struct FakeDistrict {
    QString name;
    double lng = 0;
    double lat = 0;
    QList<FakeArea> areas;
};

class FakeGaodeSite : public FakePageSite {
public:
    explicit FakeGaodeSite(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("gaode"); }
    QString baseUrl() const override { return server_.baseUrl(); }

    // The key the API accepts; any other is refused (info "INVALID_USER_KEY").
    static QString validKey() { return QStringLiteral("GAODE-TEST-KEY"); }
    // The URL of the API script with a key, for a host page.
    QString apiScriptUrl(const QString& key = validKey()) const;

    // The business areas the district search answers for a city.
    void setDistricts(const QString& city, const QList<FakeDistrict>& districts);
    // The district name (adname) of a listing, by its title; empty otherwise.
    void setAdname(const QString& title, const QString& adname);
    // The detail-page id of a listing (stable across requests).
    static QString poiId(const QString& place, const FakePoi& poi);

private:
    HttpResponse answer(const HttpRequest& request);
    QByteArray placeText(const HttpRequest& request);
    QByteArray placeAround(const HttpRequest& request);
    QByteArray district(const HttpRequest& request);

    FakeMapServices& services_;
    mutable std::mutex mutex_;
    QMap<QString, QList<FakeDistrict>> districts_;
    QMap<QString, QString> adnames_;
    LocalHttpServer server_;
};

} // namespace vantorel::test
