// Tianditu: pages through the service's POI query (/data/qpoi) for the
// current task, one page of 300 per tick. Each page is fetched on a worker,
// which hands its listings to intake on the main thread; a tick that finds
// the page still in flight does nothing, so a slow or hanging service never
// blocks the window, and the ticks keep the rhythm the stall detector counts
// in. A task ends only through this provider's own stall detector, once the
// number of listings the service delivered has stopped moving for three
// checks.
#pragma once

#include "providers/FetchWorkers.h"
#include "providers/ProviderContext.h"

#include <QString>
#include <functional>

namespace vantorel {

// What a page fetch carries to its worker: the unencoded URL and the task
// and run it belongs to.
struct TianPageRequest {
    QString url;
    QString city;
    QString keyword;
    std::uint64_t runGeneration = 0;
    std::uint64_t taskSerial = 0;
};

class TOBJTian : public Provider {
public:
    // Starts the fetch of one page; the default fetches on the worker pool.
    using PageStarter = std::function<void(ProviderContext&, const TianPageRequest&)>;

    explicit TOBJTian(FetchWorkers& workers);
    // For step-machine tests: a starter that records or answers at once.
    explicit TOBJTian(PageStarter starter);

    void tick(ProviderContext& context) override { processDitu(context); }

    // One tick: nothing while a page is in flight; otherwise the stall check,
    // then the fetch of page tianPageIndex, then the index moves on whatever
    // the page brings.
    void processDitu(ProviderContext& context);

    // Completes the task on the check after dcLimit unchanged ones of the
    // number of listings the service delivered; true when it did.
    static bool MyDetectDead(ProviderContext& context, int dcLimit);

    // A page's listings arrived on the main thread (all at once: tests, and
    // the inline fetch); counts them as delivered and hands them to intake.
    static void pageArrived(ProviderContext& context, const QList<Listing>& listings);

    // The unencoded request URL of one page. postStr is written by a JSON
    // encoder, so quotes and backslashes in the task stay inside their string.
    static QString buildRequestUrl(const RunState& state, int pageIndex);

    // Whether an answer is the service's JSON at all; one that is not is an
    // unreadable answer (a failure), never an answer without results.
    static bool answerIsReadable(const QString& text);
    // The listings of one answer, filed under the request's task. An answer
    // that is not readable yields none (the worker reports it first).
    static QList<Listing> parseAnswer(const QString& text, const QString& city, const QString& keyword);

private:
    PageStarter starter_;
};

// Fetches one page on a worker (URL encoded once there) and hands its
// listings over while the run that asked for it is still active.
void bd_processData(FetchWorkers& workers, ProviderContext& context, const TianPageRequest& request);

} // namespace vantorel
