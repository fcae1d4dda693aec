// The Sogou map web site as the provider meets it, on a port of its own.
//
// "/" is the map page: a city indicator "#cityBox" (the page opens on 北京),
// a search box "#query" with its button "#map_submit", the result list
// "#searchResult" and a pager with "#prepage"/"#nextpage". The page carries
// its own `$` (a small helper of its own, not jQuery, with no noConflict)
// and uses it, through the global name, whenever it draws: a page whose `$`
// was not given back stops drawing. A search asks "/search" for one page of
// results; a text that starts with a city the site knows switches the page
// to that city first (a text of the city alone only switches). Answers are
// drawn a little later (a short random delay), and a stale answer is
// dropped. A page of more than five rows first shows five and a
// "div.morebtn" that opens the rest.
//
// Requests for result pages are logged as "sogou <place>|<keyword>|<page>".
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeMapServices.h"

namespace vantorel::test {

class FakeSogouSite : public FakePageSite {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kFirstShown = 5;

    explicit FakeSogouSite(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("sogou"); }
    QString baseUrl() const override { return server_.baseUrl(); }

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse search(const HttpRequest& request);

    FakeMapServices& services_;
    LocalHttpServer server_;
};

} // namespace vantorel::test
