// The Tuba search page as the provider meets it, on a port of its own.
//
// "/search/" is the search page. Its own script reads the fragment
// ("#c=<city>&k=<district and keyword>&pn=1&rn=10&wf=ls"), asks its server for
// that result page ("/search/list?c=..&k=..&pn=..&rn=.."), and draws the
// entries into "#olResult li" and the pager into "div#pnBar a" a little
// after the answer arrives; the old page's entries and pager vanish as soon
// as another page is asked for. The pager has "<", the page numbers and ">"
// links to fragments of the other pages; the last page has no ">". Each entry
// is a heading with the title link and, unless the place is set to have
// none, a second link to its detail page ("/poi/<n>.html"), then the
// paragraphs address, phone and a last one of links. The page carries its
// own little `$` (a querySelectorAll helper, not jQuery). An answer that
// fails shows a notice outside the list and no entries.
//
// The place searched is the fragment's c, the keyword its k as sent (for a
// district task the district immediately followed by the keyword).
//
// Thread-safe: the server answers on its own threads.
#pragma once

#include "tests/common/LocalHttpServer.h"
#include "tests/fakes/FakeDataset.h"
#include "tests/fakes/FakeMapServices.h"

#include <QMap>
#include <QSet>
#include <mutex>

namespace vantorel::test {

class FakeTubaSite : public FakePageSite {
public:
    explicit FakeTubaSite(FakeMapServices& services);

    QString endpointKey() const override { return QStringLiteral("tuba"); }
    // Changed: the results list "#olResult" is renamed "#resultList".
    std::pair<QByteArray, QByteArray> changedRename() const override { return {"olResult", "resultList"}; }
    QString baseUrl() const override { return server_.baseUrl(); }

    // Listings of these names are drawn with the title link only.
    void setWithoutDetailLink(const QStringList& names);
    // A fault on one result page (by pn), for one place or for every place
    // when place is empty.
    void setFault(int pn, FakeFault fault, const QString& place = {});

    // The detail link the page draws for the n-th listing (from 0) of a
    // place and keyword.
    QString detailUrl(int n) const;

private:
    HttpResponse answer(const HttpRequest& request);
    HttpResponse list(const HttpRequest& request);

    FakeMapServices& services_;
    std::mutex mutex_;
    QSet<QString> withoutDetail_;
    QMap<QString, FakeFault> faults_;  // "place|pn", place may be empty
    LocalHttpServer server_;
};

} // namespace vantorel::test
