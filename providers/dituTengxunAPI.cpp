#include "providers/dituTengxunAPI.h"

#include "providers/JsonText.h"
#include "providers/PageDelivery.h"
#include "providers/ServiceRefusal.h"
#include "support/Endpoints.h"
#include "support/Escaping.h"
#include "support/HttpClient.h"
#include "support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace vantorel {

namespace {
constexpr int kWatchdogLimit = 10;
constexpr int kPageSize = 20;
constexpr int kMaxPages = 10;
constexpr int kTransientRetries = 3;
constexpr int kTransientPauseMs = 1000;
} // namespace

TOBJTengxunAPI::TOBJTengxunAPI(FetchWorkers& workers)
    : starter_([&workers](ProviderContext& context, const QqPageRequest& request) {
          FetchDataThreadQQ(workers, context, request);
      }) {}

TOBJTengxunAPI::TOBJTengxunAPI(PageStarter starter) : starter_(std::move(starter)) {}

void TOBJTengxunAPI::tick(ProviderContext& context) {
    const RunState& state = context.state();
    processDituTengxun(context, state.currentCity, state.currentKeyword, trimWhite(context.tencentKey()));
}

QString TOBJTengxunAPI::buildQqSearchUrl(const QString& region, const QString& keyword, const QString& key,
                                         int page) {
    // Each value is encoded on its own: an '&', '=' or '+' in a keyword,
    // region or key stays inside its parameter.
    return endpoints().tencent + QStringLiteral("/ws/place/v1/search?keyword=") +
           encodeQueryValue(keyword + QStringLiteral(" ")) + QStringLiteral("&boundary=region(") +
           encodeQueryValue(region) + QStringLiteral(",0)&key=") + encodeQueryValue(key) +
           QStringLiteral("&page_size=20&page_index=") + QString::number(page) + QStringLiteral("&orderby=_distance");
}

void TOBJTengxunAPI::requestPage(ProviderContext& context, const QString& key, int page) {
    RunState& state = context.state();
    // Asking for a page is progress: the watchdog starts counting afresh.
    state.stepDeadDetect = 0;
    QqPageRequest request;
    request.url = buildQqSearchUrl(state.currentCity + state.currentDistrict, state.currentKeyword, key, page);
    request.city = state.currentCity;
    request.keyword = state.currentKeyword;
    request.runGeneration = state.runGeneration;
    request.taskSerial = state.taskSerial;
    state.ledger.requestMade(request.taskSerial);
    starter_(context, request);
}

void TOBJTengxunAPI::processDituTengxun(ProviderContext& context, const QString& city, const QString& keyword,
                                        const QString& key) {
    RunState& state = context.state();
    // A page still being fetched is not a stall: the watchdog only counts
    // ticks at which the service owes us nothing.
    if (context.pagesInFlight() == 0)
        context.steps().commonDetectDead(kWatchdogLimit);
    // From here on the task is read from the run state: the watchdog may
    // just have made another task current.
    if (state.currentStep <= 1) {
        state.currentStep = 2;
        state.qqTotalCount = 0;
        state.qqPageIndex = 1;
        requestPage(context, key, 1);
    }
    if (state.currentStep == 2) {
        if (state.qqTotalCount <= 0)
            return;
        if (state.qqTotalCount <= kPageSize) {
            state.qqTotalCount = -1;
            context.steps().commonCompletedQuery();
            return;
        }
        trigerThread(context, key);
    }
}

void TOBJTengxunAPI::trigerThread(ProviderContext& context, const QString& key) {
    RunState& state = context.state();
    const int pages = (state.qqTotalCount - 1) / kPageSize + 1;
    if (state.qqPageIndex < pages && state.qqPageIndex < kMaxPages) {
        ++state.qqPageIndex;
        requestPage(context, key, state.qqPageIndex);
        return;
    }
    state.qqTotalCount = -1;
    context.steps().commonCompletedQuery();
}

QString qqRefusal(const QString& text) {
    const QJsonObject root = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue status = root.value(QLatin1String("status"));
    if (!status.isDouble() || status.toInt() == 0)
        return {};
    return QStringLiteral("%1 %2").arg(status.toInt()).arg(root.value(QLatin1String("message")).toString());
}

bool parseQqAnswer(const QString& text, int* count, QList<QqRecord>* records) {
    if (!text.contains(QLatin1String("query ok")))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("data")))
        return false;
    if (count) {
        // The service sends a number; a numeric string means the same.
        const QJsonValue total = root.value(QLatin1String("count"));
        *count = total.isString() ? total.toString().trimmed().toInt() : total.toInt();
    }
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!data.isArray() || !records)
        return true;
    for (const QJsonValue& element : data.toArray()) {
        if (element.isNull() || element.isUndefined())
            continue;
        const QJsonObject poi = element.toObject();
        QqRecord r;
        r.xxname = jsonText(poi, "title");
        r.xxtel = jsonText(poi, "tel");
        r.xxaddress = jsonText(poi, "address");
        if (poi.contains(QLatin1String("location"))) {
            const QJsonObject location = poi.value(QLatin1String("location")).toObject();
            r.X = QString::number(location.value(QLatin1String("lat")).toDouble(0), 'g', 15);
            r.Y = QString::number(location.value(QLatin1String("lng")).toDouble(0), 'g', 15);
        }
        records->append(r);
    }
    return true;
}

void FetchDataThreadQQ(FetchWorkers& workers, ProviderContext& context, const QqPageRequest& request) {
    ProviderContext* ctx = &context;
    workers.start([ctx, request](FetchWorkers& pool) {
        HttpClient client = HttpClient::providerProfile();
        client.setCancelFlag(pool.cancelFlag());
        QString text, error;
        if (!httpGetWithRetry(client, request.url, 2, text, &error)) {
            onMainThreadIfSameRun(pool, *ctx, request.runGeneration,
                                  [&] { ctx->state().ledger.failed(request.taskSerial, error); });
            return;
        }
        int count = 0;
        QList<QqRecord> records;
        // A per-second limit heals by waiting: the page is asked again after
        // a growing pause, a few times, before it counts as refused.
        for (int wait = 1; wait <= kTransientRetries && !parseQqAnswer(text, &count, &records); ++wait) {
            const std::optional<int> status = tencentRefusalStatus(text);
            if (!status || !tencentRefusalIsTransient(*status) || pool.cancelFlag()->load())
                break;
            QThread::msleep(kTransientPauseMs * wait);
            if (!httpGetWithRetry(client, request.url, 2, text, &error))
                break;
        }
        if (!parseQqAnswer(text, &count, &records)) {
            // The service's own refusal (a bad or over-quota key...) is
            // reported as it said it; anything else is a broken answer. A
            // refusal that waiting cannot heal stops the run at once.
            const QString refusal = qqRefusal(text);
            const std::optional<int> status = tencentRefusalStatus(text);
            const QString serviceMessage =
                QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("message")).toString();
            onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
                if (!refusal.isEmpty())
                    ctx->state().ledger.refused(request.taskSerial, refusal);
                else
                    ctx->state().ledger.failed(request.taskSerial, kUnreadableAnswer);
                if (status && !tencentRefusalIsTransient(*status))
                    ctx->stopRunEarly(tencentRefusalStop(*status, serviceMessage));
            });
            return;
        }

        // The page's listings go first, then its total: a total can end the
        // task, and the page that brought it is complete by then.
        QList<Listing> listings;
        for (const QqRecord& r : records)
            listings.append({r.xxname, r.xxtel, r.xxaddress, request.city, request.keyword + QLatin1Char(' '), r.X,
                             r.Y, QString()});
        onMainThreadIfSameRun(pool, *ctx, request.runGeneration,
                              [&] { ctx->state().ledger.answered(request.taskSerial, 0); });
        if (!deliverListings(pool, *ctx, request.runGeneration, request.taskSerial, listings))
            return;  // the run has ended: the rest of the page is dropped
        onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
            RunState& state = ctx->state();
            // A late page of an earlier task must not set the total of the
            // task that is current now.
            if (state.taskSerial == request.taskSerial && state.qqTotalCount <= 0 && count > 0)
                state.qqTotalCount = count;
        });
    }, request.runGeneration);
}

} // namespace vantorel
