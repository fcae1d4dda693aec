/*
 * Tianditu place search, one page of up to 300 points per request. Each tick, if no page is in
 * flight and the watchdog has not ended the task, processDitu builds the URL for tianPageIndex,
 * records the request in the ledger, hands it to starter_ and moves to the next page.
 * bd_processData fetches the page on a worker, checks it, parses it, then on the main thread adds
 * its listing count to tianReceived and marks it answered before delivering the listings.
 * MyDetectDead ends a task once tianReceived stops growing: a run of pages that add nothing (empty
 * pages, or no answer at all).
 */
#include "providers/dituTian.h"

#include "providers/JsonText.h"
#include "providers/PageDelivery.h"
#include "support/Endpoints.h"
#include "support/Escaping.h"
#include "support/HttpClient.h"
#include "support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantorel {

namespace {
constexpr int kStallLimit = 2;
constexpr int kPageSize = 300;
} // namespace

// The worker pool is captured by reference, so it must outlive this provider and every page it
// starts.
TOBJTian::TOBJTian(FetchWorkers& workers)
    : starter_([&workers](ProviderContext& context, const TianPageRequest& request) {
          bd_processData(workers, context, request);
      }) {}

TOBJTian::TOBJTian(PageStarter starter) : starter_(std::move(starter)) {}

void TOBJTian::processDitu(ProviderContext& context) {
    // The page asked for earlier is still on its way: this tick waits for it.
    if (context.pagesInFlight() > 0)
        return;
    // The stall check runs only on ticks with no page in flight, so a slow fetch is never counted
    // as a stall.
    if (MyDetectDead(context, kStallLimit))
        return;
    RunState& state = context.state();
    TianPageRequest request;
    request.url = buildRequestUrl(state, state.tianPageIndex);
    request.city = state.currentCity;
    request.keyword = state.currentKeyword;
    request.runGeneration = state.runGeneration;
    request.taskSerial = state.taskSerial;
    state.ledger.requestMade(request.taskSerial);
    starter_(context, request);
    // The index advances as soon as the page is requested, so the next tick asks for the following
    // page without waiting for this one's contents.
    ++state.tianPageIndex;
}

bool TOBJTian::MyDetectDead(ProviderContext& context, int dcLimit) {
    RunState& state = context.state();
    // What the service delivered, not what the filters kept: pages whose
    // listings are all filtered out or duplicates are still progress.
    const qint64 received = state.tianReceived;
    if (received == state.tianWatchReceived)
        ++state.stepDeadDetect;
    else
        state.stepDeadDetect = 0;
    bool completed = false;
    // With dcLimit 2, the counter goes 1, 2, 3 over three checks without growth, and only the
    // third ends the task. After ending it, the counter is reset so the next task starts fresh.
    if (state.stepDeadDetect > dcLimit) {
        state.stepDeadDetect = 0;
        context.steps().commonCompletedQuery();
        completed = true;
    }
    state.tianWatchReceived = received;
    return completed;
}

void TOBJTian::pageArrived(ProviderContext& context, const QList<Listing>& listings) {
    context.state().tianReceived += listings.size();
    // Listings are filed under whatever task is current when they arrive, not under a request's
    // serial.
    for (const Listing& listing : listings)
        acceptForTask(context, context.state().taskSerial, listing);
}

QString TOBJTian::buildRequestUrl(const RunState& state, int pageIndex) {
    // For example, city A, district B and keyword C give "A B C " with a trailing blank.
    const QString keyWord = state.currentCity + QLatin1Char(' ') + state.currentDistrict + QLatin1Char(' ') +
                            state.currentKeyword + QLatin1Char(' ');
    // Members in the order the service documents them, no blanks between
    // tokens.
    const QString postStr = QStringLiteral("{\"yingjiType\":0,\"sourceType\":0,\"keyWord\":") + jsonString(keyWord) +
                            QStringLiteral(",\"level\":10,\"mapBound\":\"110.87265,21.82071,114.38828,22.27131\","
                                           "\"queryType\":1,\"start\":") +
                            QString::number(qint64(pageIndex) * kPageSize) +
                            QStringLiteral(",\"count\":300,\"queryTerminal\":10000}");
    // The JSON text is one query value, encoded on its own: an '&' or '+' in
    // a city or keyword can no longer cut postStr short.
    return endpoints().tianditu + QStringLiteral("/data/qpoi?postStr=") + encodeQueryValue(postStr) +
           QStringLiteral("&type=query");
}

bool TOBJTian::answerIsReadable(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).isObject();
}

QList<Listing> TOBJTian::parseAnswer(const QString& text, const QString& city, const QString& keyword) {
    QList<Listing> listings;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return listings;
    const QJsonValue pois = doc.object().value(QLatin1String("pois"));
    if (!pois.isArray())
        return listings;
    for (const QJsonValue& element : pois.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject poi = element.toObject();
        QString x, y;
        QString lonlat = jsonText(poi, "lonlat");
        lonlat.replace(QStringLiteral("  "), QStringLiteral(" "));
        const QStringList parts = splitByDelimiter(lonlat, QStringLiteral(" "));
        // A lonlat that does not split into exactly two parts leaves the listing with empty
        // coordinates rather than dropping it.
        if (parts.size() == 2) {
            x = parts[0];
            y = parts[1];
        }
        listings.append({jsonText(poi, "name"), jsonText(poi, "phone"), jsonText(poi, "address"), city,
                         keyword + QLatin1Char(' '), x, y, QString()});
    }
    return listings;
}

void bd_processData(FetchWorkers& workers, ProviderContext& context, const TianPageRequest& request) {
    ProviderContext* ctx = &context;
    workers.start(
        [ctx, request](FetchWorkers& pool) {
            HttpClient client = HttpClient::providerProfile();
            client.setCancelFlag(pool.cancelFlag());
            QString text, error;
            // A failed fetch after its retries is reported to the ledger only while the requesting
            // run is still active; otherwise it is dropped silently.
            if (!httpGetWithRetry(client, encodeUrl(request.url), 2, text, &error)) {
                onMainThreadIfSameRun(pool, *ctx, request.runGeneration,
                                      [&] { ctx->state().ledger.failed(request.taskSerial, error); });
                return;
            }
            if (!TOBJTian::answerIsReadable(text)) {
                onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
                    ctx->state().ledger.failed(request.taskSerial, kUnreadableAnswer);
                });
                return;
            }
            const QList<Listing> listings = TOBJTian::parseAnswer(text, request.city, request.keyword);
            onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
                // The count is taken before delivery, so listings that intake later filters out or
                // rejects as duplicates still count as progress for the watchdog.
                ctx->state().tianReceived += listings.size();
                ctx->state().ledger.answered(request.taskSerial, 0);
            });
            deliverListings(pool, *ctx, request.runGeneration, request.taskSerial, listings);
        },
        request.runGeneration);
}

} // namespace vantorel
