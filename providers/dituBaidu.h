// Baidu map: the page is used only to start a search and to learn the exact
// request it sends to its search service. The provider types the task's
// search text into the page and presses search; the page bridge keeps the
// URL of the page's search request; the provider then presses the page's
// next-page link until a paged request has been kept too. Each kept request
// is replayed over HTTP on a worker of its own (FetchDataThread), which reads
// the JSON answers, converts the service's Mercator coordinates to degrees
// and hands every record to intake on the main thread, one at a time and
// synchronously. No result is read from the page itself. A task ends through
// the shared watchdog (limit 10), eleven ticks after the last hand-over.
//
// Steps of the main lane: 0/1 search (20 when the page-script library is
// missing: inject it and search again), 15 a search was sent, 16 the
// next-page link was clicked, 17 a paged request is being replayed.
//
// Records are filed under the task that started their worker and are dropped
// once the run that started it has ended.
#pragma once

#include "providers/FetchWorkers.h"
#include "providers/ProviderContext.h"
#include "results/Listing.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace vantorel {

// A kept search request on its way to a worker: the URL as the page sent it
// and the task and run it was sent for.
struct BaiduFetchRequest {
    QString url;
    QString city;
    QString keyword;
    std::uint64_t runGeneration = 0;
    std::uint64_t taskSerial = 0;
};

class TOBJBaidu : public Provider {
public:
    // Starts the worker for one kept request; the default starts a
    // FetchDataThread on the pool.
    using FetchStarter = std::function<void(ProviderContext&, const BaiduFetchRequest&)>;

    explicit TOBJBaidu(FetchWorkers& workers);
    // For step-machine tests: record the hand-overs instead of fetching.
    explicit TOBJBaidu(FetchStarter starter);

    void tick(ProviderContext& context) override { processDituBaidu(context); }

    // One tick: the stall check, then the step handlers in their fixed
    // order, each reading the step afresh. Throws PageLibraryError when the
    // page-script library cannot be read (the tick is abandoned at step 20).
    void processDituBaidu(ProviderContext& context);

    // The text typed into the page's search box: city, district and
    // keyword, each followed by one blank.
    static QString searchText(const RunState& state);

    // What one replayed answer says about its task: read with hits (or a
    // later page), the search's first page with a total of 0, not the
    // service's JSON, or no answer at all.
    enum class ReplayVerdict { Answered, NoHits, Unreadable, Failed };
    static ReplayVerdict replayVerdict(const QString& url, const QString& body);

private:
    void handOverCaptured(ProviderContext& context);
    FetchStarter starter_;
};

// A coordinate text that is not a number: ends the page it came in.
class BadCoordinate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replays one kept request on a worker thread. The fetching and the hand-over
// are given to it, so that the paging rules can be exercised without a
// network or a second thread.
class FetchDataThread {
public:
    // The body of a URL read as UTF-8, empty when every attempt failed.
    using Fetch = std::function<QString(const QString& url)>;
    // Hands one record to intake on the main thread and waits for it; false
    // when the run has ended (nothing was handed over).
    using Deliver = std::function<bool(const Listing& listing)>;

    FetchDataThread(BaiduFetchRequest request, Fetch fetch, Deliver deliver);

    // Starts a worker on the pool for the request: HTTP with the providers'
    // profile, hand-overs only while the request's run is the active run.
    static void start(FetchWorkers& workers, ProviderContext& context, const BaiduFetchRequest& request);

    // The thread body: one fetch for a first-page request ("searchBox" and
    // "nn=0"); otherwise pages 0 to 80 of the request, ending early on "stop"
    // or after the same result four times in a row.
    void fetchPages();

    // Fetches one URL and hands its records over. Returns "stop" when the
    // run has ended, else the name of the first record handed over, or
    // empty. Never throws.
    QString fetchPage(const QString& url);

    // Pass i of the paging loop: "&pn=N&" becomes "&pn=i&", "&nn=N&" becomes
    // "&nn=10i&", and a "&t=N" time stamp is replaced by one in milliseconds
    // of unixSeconds, appended at the end. Everything else stays as it was.
    static QString pagedUrl(QString url, int i, qint64 unixSeconds);

    // "longitude@latitude" in degrees (6 decimals, halves away from zero)
    // for Mercator texts in metres times 100; empty unless both texts are
    // non-empty. Signs are dropped. Throws BadCoordinate for a text that is
    // not a number.
    static QString mercatorToLngLat(const QString& x, const QString& y);

private:
    // Hands the record fields over under the request's task; false when the
    // run has ended.
    bool deliverRow();

    BaiduFetchRequest request_;
    Fetch fetch_;
    Deliver deliver_;
    // The URL being replayed, rewritten in place by the paging loop.
    QString xxurl;
    // The record being handed over, reused for every record. The detail link
    // (xxxuid) is never filled.
    QString xxname, xxtel, xxaddress, X, Y, xxxuid;
};

} // namespace vantorel
