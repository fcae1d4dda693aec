// The 360 map web site's older page as the provider meets it, on a port of
// its own. Honours setDataDelayMs (the "/search" answers) and setSlowPageLoads
// ("/old").
//
// "/old" is the map page: a city indicator "#cityName" (the page opens on
// 北京), a keyword box "#keywordTxt" with its button "#searchButton" and a
// result panel. The page carries its own `$` (a small selection helper of
// its own, not jQuery) and keeps a private reference to it, so the page
// still works when another library takes the global name. A search asks
// "/search"; a text that starts with a city the site knows switches the page
// to that city. The answer is drawn a little later, first as a summary: the
// first three rows and, when there are more, "div.show-all-poi", which opens
// the whole list page by page (eight rows a page) with a pager
// "div.list_page" of links, "下一页" among them while a next page exists.
// Rows are written as the service writes them: the title followed by
// "- 详情>>", the address after "地址："; a row without a phone or an
// address has no element for it.
//
// Requests for result pages are logged as "qihoo360 <place>|<keyword>|<page>".
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeMapServices.h"

namespace vantorel::test {

class FakeQihoo360Site : public FakePageSite {
public:
    static constexpr int kPageSize = 8;
    static constexpr int kSummaryRows = 3;

    explicit FakeQihoo360Site(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("qihoo360"); }
    // Changed: the search box "#keywordTxt" is renamed "#keywordInput".
    std::pair<QByteArray, QByteArray> changedRename() const override { return {"keywordTxt", "keywordInput"}; }
    QString baseUrl() const override { return server_.baseUrl(); }

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse search(const HttpRequest& request);

    FakeMapServices& services_;
    LocalHttpServer server_;
};

} // namespace vantorel::test
