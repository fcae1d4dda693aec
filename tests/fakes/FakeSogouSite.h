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
// drawn a little later (a short random delay, plus the switch delay when the
// answer moves the page to another city), in the order they arrive. A page
// of more than five rows first shows five and a "div.morebtn" that opens the
// rest.
//
// Honours setDataDelayMs (the search answers) and setSlowPageLoads ("/").
// Requests for result pages are logged as "sogou <place>|<keyword>|<page>".
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeMapServices.h"

#include <atomic>

namespace vantorel::test {

class FakeSogouSite : public FakePageSite {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kFirstShown = 5;

    explicit FakeSogouSite(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("sogou"); }
    // Changed: the city indicator the city switch reads "#cityBox" is renamed "#cityName".
    std::pair<QByteArray, QByteArray> changedRename() const override { return {"cityBox", "cityName"}; }
    QString baseUrl() const override { return server_.baseUrl(); }

    // How much longer an answer that switches the page's city takes to show.
    void setCitySwitchDelayMs(int ms) { switchDelayMs_ = ms; }

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse search(const HttpRequest& request);

    FakeMapServices& services_;
    std::atomic<int> switchDelayMs_{0};
    LocalHttpServer server_;
};

} // namespace vantorel::test
