// The Baidu map web site as the provider meets it, on a port of its own.
//
// "/" is the map page: a search box "#sole-input", a button "#search-button"
// and, once results are shown, a next-page link "a[tid=toNextPage]". The page
// carries its own little `$` (not jQuery) and two sub-frames, as the real
// page has frames of its own. Pressing search makes the page's own script
// request the search answer ("/?newmap=1&reqflag=pcmap&biz=1&from=webmap&
// da_par=...&qt=s&...&pn=0&...&nn=0&..."); the next-page link requests the
// next page ("...&pn=1&...&nn=10&..."). Results are drawn a little after the
// answer arrives, as a real page does.
//
// The search answer is JSON of ten hits per page: "content" (name, tel,
// addr, and x/y in Mercator metres times 100), then "result"; a page without
// hits is an answer whose first member is "result". Texts are written the way
// the service writes them: every non-ASCII character as \uXXXX, slashes as
// \/, quotes as \". The same URL replayed over HTTP gets the same answer.
// The place searched is the search text's city and district run together
// ("杭州市西湖区"), the keyword its last word.
//
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeDataset.h"
#include "tests/fakes/FakeMapServices.h"

#include <QMap>
#include <mutex>

namespace vantorel::test {

class FakeBaiduSite : public FakePageSite {
public:
    static constexpr int kPageSize = 10;

    explicit FakeBaiduSite(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("baidu"); }
    // Changed: the search box "#sole-input" is renamed "#search-input".
    std::pair<QByteArray, QByteArray> changedRename() const override { return {"sole-input", "search-input"}; }
    QString baseUrl() const override { return server_.baseUrl(); }

    // A fault on one result page (by pn), for one place or for every place
    // when place is empty. The page's own requests get it as well.
    void setFault(int pn, FakeFault fault, const QString& place = {});

    // The service's Mercator metres of a position, the inverse of the
    // conversion the provider applies.
    static void toMercator(double lng, double lat, double& mx, double& my);

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse search(const HttpRequest& request);

    FakeMapServices& services_;
    std::mutex mutex_;
    QMap<QString, FakeFault> faults_;  // "place|pn", place may be empty
    LocalHttpServer server_;
};

} // namespace vantorel::test
