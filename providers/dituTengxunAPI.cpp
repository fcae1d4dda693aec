#include "providers/dituTengxunAPI.h"

#include "providers/JsonText.h"
#include "providers/PageDelivery.h"
#include "support/Endpoints.h"
#include "providers/ServiceRefusal.h"
#include "support/Escaping.h"
#include "support/HttpClient.h"
#include "support/Text.h"
#include "tasks/TaskList.h"

#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

namespace vantorel {

namespace {
constexpr int kWatchdogLimit = 10;
constexpr int kPageSize = 20;
constexpr int kMaxPages = 10;
} // namespace

TOBJTengxunAPI::TOBJTengxunAPI(FetchWorkers& workers)
    : starter_([&workers](ProviderContext& context, const QqPageRequest& request) {
          FetchDataThreadQQ(workers, context, request);
      }) {}

TOBJTengxunAPI::TOBJTengxunAPI(PageStarter starter) : starter_(std::move(starter)) {}

void TOBJTengxunAPI::takeKeys(ProviderContext& context) {
    RunState& state = context.state();
    const QString text = context.tencentKey();
    if (!keys_ || keysRun_ != state.runGeneration || keysText_ != text) {
        keys_ = std::make_shared<TencentKeyPool>(parseTencentKeyLines(text).keys);
        keysRun_ = state.runGeneration;
        keysText_ = text;
    }
    state.keyFigures = keys_->figures();
}

void TOBJTengxunAPI::tick(ProviderContext& context) {
    const RunState& state = context.state();
    takeKeys(context);
    const QStringList keys = parseTencentKeyLines(keysText_).keys;
    processDituTengxun(context, state.currentCity, state.currentKeyword, keys.value(0));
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
    request.region = state.currentCity + state.currentDistrict;
    request.page = page;
    request.url = buildQqSearchUrl(request.region, state.currentKeyword, key, page);
    if (!keys_)
        keys_ = std::make_shared<TencentKeyPool>(QStringList{key});
    request.keys = keys_;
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
        state.qqDonePages = 0;
        // A resumed task takes up where it stood: its total and the pages
        // already answered are not asked again.
        if (!state.qqResumeTask.isEmpty() &&
            state.qqResumeTask == districtTask(state.currentCity, state.currentDistrict, state.currentKeyword)) {
            state.qqTotalCount = state.qqResumeTotal;
            state.qqDonePages = state.qqResumeDone;
        }
        state.qqResumeTask.clear();
        if (state.qqTotalCount <= 0 || !(state.qqDonePages & (1 << 1)))
            requestPage(context, key, 1);
    }
    if (state.currentStep == 2) {
        if (state.qqTotalCount <= 0)
            return;
        if (state.qqTotalCount <= kPageSize) {
            // The task ends once its page is in: a key the service refuses
            // sends the page round again, and it must still find its task.
            if (context.pagesInFlight() > 0)
                return;
            state.qqTotalCount = -1;
            context.steps().commonCompletedQuery();
            return;
        }
        trigerThread(context, key);
    }
}

void TOBJTengxunAPI::trigerThread(ProviderContext& context, const QString& key) {
    RunState& state = context.state();
    const int pages = std::min((state.qqTotalCount - 1) / kPageSize + 1, kMaxPages);
    int next = state.qqPageIndex + 1;
    while (next <= pages && (state.qqDonePages & (1 << next)))
        ++next;  // answered before the run was interrupted
    if (next <= pages) {
        state.qqPageIndex = next;
        requestPage(context, key, next);
        return;
    }
    // Every page is asked for; the task ends when they are all in.
    if (context.pagesInFlight() > 0)
        return;
    state.qqTotalCount = -1;
    context.steps().commonCompletedQuery();
}

bool qqStatus(const QString& text, int* status, QString* message) {
    const QJsonObject root = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue value = root.value(QLatin1String("status"));
    if (!value.isDouble() || value.toInt() == 0)
        return false;
    *status = value.toInt();
    *message = root.value(QLatin1String("message")).toString();
    return true;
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

namespace {

std::int64_t steadyMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Sleeps ms on a worker, waking early when the pool shuts down.
void pauseWorker(FetchWorkers& pool, int ms) {
    QElapsedTimer slept;
    slept.start();
    while (slept.elapsed() < ms && !pool.cancelFlag()->load())
        QThread::msleep(ulong(std::clamp<qint64>(ms - slept.elapsed(), 1, 20)));
}

// The early stop when no key is left. With one key it says what the service
// refused, as any lasting refusal does; with several it names each key by
// its last four characters and its reason.
EarlyStop allKeysRetiredStop(const TencentKeyPool& keys) {
    const QString summary = keys.retiredSummary();
    const QList<KeyFigure> figures = keys.figures();
    if (keys.size() == 1 && !figures.isEmpty()) {
        // The reason reads "<status> <the service's message>".
        const QString reason = figures.first().retired;
        bool isNumber = false;
        const int status = reason.section(QLatin1Char(' '), 0, 0).toInt(&isNumber);
        if (isNumber) {
            EarlyStop stop = tencentRefusalStop(status, reason.section(QLatin1Char(' '), 1));
            stop.detail = summary;
            return stop;
        }
    }
    EarlyStop stop;
    stop.service = QStringLiteral("腾讯地图");
    stop.message = QStringLiteral("所有腾讯地图Key都已停用，采集已停止：%1。未完成的任务已保留，"
                                  "换用其他Key或次日可继续采集。")
                       .arg(summary);
    stop.detail = summary;
    stop.keyProblem = true;
    return stop;
}

// One page with the pool's keys: asks until the service answers with
// something other than a key problem. Fills text with that answer; false
// when the page is given up (no answer at all, every key retired, the run
// ended), in which case the ledger has been told (main thread).
bool askWithKeys(FetchWorkers& pool, ProviderContext& ctx, const QqPageRequest& request, QString& text) {
    HttpClient client = HttpClient::providerProfile();
    client.setCancelFlag(pool.cancelFlag());
    bool first = true;
    for (;;) {
        TencentKeyPool::Pick pick;
        QString url;
        if (!onMainThreadIfSameRun(pool, ctx, request.runGeneration, [&] {
                RunState& state = ctx.state();
                pick = request.keys->acquire(steadyMs(), QDate::currentDate());
                if (pick.index < 0) {
                    // Nothing left to ask with: the run cannot go on. The
                    // task stays unfinished for a resumed run.
                    state.keyFigures = request.keys->figures();
                    ctx.stopRunEarly(allKeysRetiredStop(*request.keys));
                    return;
                }
                if (pick.waitMs > 0)
                    return;
                url = TOBJTengxunAPI::buildQqSearchUrl(request.region, request.keyword, pick.key, request.page);
                if (!first)
                    state.ledger.requestMade(request.taskSerial);  // the page asked again
                first = false;
                state.keyFigures = request.keys->figures();
            }))
            return false;
        if (pick.index < 0)
            return false;
        if (pick.waitMs > 0) {
            pauseWorker(pool, pick.waitMs);
            continue;
        }
        QString error;
        if (!httpGetWithRetry(client, url, 2, text, &error)) {
            onMainThreadIfSameRun(pool, ctx, request.runGeneration,
                                  [&] { ctx.state().ledger.failed(request.taskSerial, error); });
            return false;
        }
        int status = 0;
        QString message;
        if (!qqStatus(text, &status, &message))
            return true;  // an answer, good or broken: the caller reads it
        KeyVerdict verdict = KeyVerdict::NotTheKey;
        onMainThreadIfSameRun(pool, ctx, request.runGeneration, [&] {
            verdict = request.keys->answer(pick.index, status, message, steadyMs(), QDate::currentDate());
            ctx.state().keyFigures = request.keys->figures();
        });
        if (verdict == KeyVerdict::NotTheKey || verdict == KeyVerdict::Good)
            return true;
        // A key problem: the page goes round again with the next key (or,
        // after a per-second refusal, the same key more slowly).
    }
}

} // namespace

void FetchDataThreadQQ(FetchWorkers& workers, ProviderContext& context, const QqPageRequest& request) {
    ProviderContext* ctx = &context;
    workers.start([ctx, request](FetchWorkers& pool) {
        QString text;
        if (!askWithKeys(pool, *ctx, request, text))
            return;
        int count = 0;
        QList<QqRecord> records;
        if (!parseQqAnswer(text, &count, &records)) {
            // The service's own refusal (a bad parameter...) is reported as
            // it said it; anything else is a broken answer.
            const QString refusal = qqRefusal(text);
            onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
                if (!refusal.isEmpty())
                    ctx->state().ledger.refused(request.taskSerial, refusal);
                else
                    ctx->state().ledger.failed(request.taskSerial, QStringLiteral("无法解析的应答"));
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
            if (state.taskSerial != request.taskSerial)
                return;
            state.qqDonePages |= 1 << request.page;
            if (state.qqTotalCount <= 0 && count > 0)
                state.qqTotalCount = count;
        });
    }, request.runGeneration);
}

} // namespace vantorel
