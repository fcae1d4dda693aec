#include "providers/dituBaidu.h"

#include "browser/Browser.h"
#include "engine/PageLibrary.h"
#include "engine/PageScripts.h"
#include "providers/BaiduMercator.h"
#include "providers/JsonText.h"
#include "providers/PageDelivery.h"
#include "support/HttpClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace vantorel {

namespace {

constexpr int kWatchdogLimit = 10;
constexpr int kLastPass = 80;     // passes 0..80: at most 81 requests per paged replay
constexpr int kRepeatsToEnd = 3;  // the same result four times in a row

// Main-lane steps of this provider.
constexpr int kSearchSent = 15;
constexpr int kNextPageClicked = 16;
constexpr int kPagedReplayStarted = 17;
constexpr int kLibraryMissing = 20;

bool isFirstPageRequest(const QString& url) {
    return url.contains(QLatin1String("searchBox")) && url.contains(QLatin1String("nn=0"));
}

bool isPagedRequest(const QString& url) {
    return url.contains(QLatin1String("pn=1")) && url.contains(QLatin1String("nn="));
}

// Degrees rounded to 6 decimals, halves away from zero, in the general
// decimal form; never "-0".
QString degreesText(double value) {
    const double rounded = std::round(value * 1e6) / 1e6 + 0.0;
    return QString::number(rounded, 'g', 15);
}

double mercatorNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw BadCoordinate("not a coordinate: " + text.toStdString());
    return value;
}

} // namespace

TOBJBaidu::ReplayVerdict TOBJBaidu::replayVerdict(const QString& url, const QString& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    if (!doc.isObject())
        return ReplayVerdict::Unreadable;
    // Only the search's first page speaks for the whole search: later pages
    // run out of hits as every search does.
    const QJsonObject result = doc.object().value(QLatin1String("result")).toObject();
    const QJsonValue content = doc.object().value(QLatin1String("content"));
    const bool empty = !content.isArray() || content.toArray().isEmpty();
    if (isFirstPageRequest(url) && empty && result.value(QLatin1String("total")).toInt(-1) == 0)
        return ReplayVerdict::NoHits;
    return ReplayVerdict::Answered;
}

// --- the step machine -------------------------------------------------------

TOBJBaidu::TOBJBaidu(FetchWorkers& workers)
    : starter_([&workers](ProviderContext& context, const BaiduFetchRequest& request) {
          FetchDataThread::start(workers, context, request);
      }) {}

TOBJBaidu::TOBJBaidu(FetchStarter starter) : starter_(std::move(starter)) {}

QString TOBJBaidu::searchText(const RunState& state) {
    const QChar blank = QLatin1Char(' ');
    return state.currentCity + blank + state.currentDistrict + blank + state.currentKeyword + blank;
}

void TOBJBaidu::processDituBaidu(ProviderContext& context) {
    RunState& state = context.state();
    context.steps().commonDetectDead(kWatchdogLimit);
    Browser* page = context.primaryBrowser();
    // A lane whose page still owes an answer (loading, a script unanswered, a
    // request in flight) takes no step: it would land in the page being
    // replaced, or click again before the last click was answered.
    if (!page || page->pageWaiting())
        return;

    // Search. A request kept before this point belongs to an earlier task's
    // page (the bridge keeps nothing below step 3): it must never be
    // replayed under this task.
    if (state.currentStep == 0 || state.currentStep == 1) {
        state.capturedUrlList.clear();
        page->runScript(pageScript(QStringLiteral("baidu_library_switch")));
        page->runScript(pageScript(QStringLiteral("baidu_library_request")));
        page->runScript(pageScript(QStringLiteral("baidu_search"), {{"text", searchText(state)}}));
    }

    // The page asked for the library: inject it and search again next tick.
    // An unreadable library abandons the tick here (the step stays 20).
    if (state.currentStep == kLibraryMissing) {
        page->runScript(loadPageLibrary());
        state.currentStep = 1;
    }

    if (state.currentStep > 14 && state.currentStep != kPagedReplayStarted && !state.capturedUrlList.isEmpty()) {
        handOverCaptured(context);
        return;
    }
    if (state.currentStep == kNextPageClicked && state.capturedUrlList.isEmpty())
        state.currentStep = kSearchSent;
    if (state.currentStep == kSearchSent) {
        state.currentStep = kNextPageClicked;
        page->runScript(pageScript(QStringLiteral("baidu_next_page")));
    }
}

void TOBJBaidu::handOverCaptured(ProviderContext& context) {
    RunState& state = context.state();
    state.stepDeadDetect = 0;
    BaiduFetchRequest request;
    request.city = state.currentCity;
    request.keyword = state.currentKeyword;
    request.runGeneration = state.runGeneration;
    request.taskSerial = state.taskSerial;
    bool firstPageStarted = false;
    bool pagedStarted = false;
    // The list is emptied before any worker starts: it is the bridge's again.
    const QStringList captured = std::exchange(state.capturedUrlList, {});
    for (const QString& url : captured) {
        if (!firstPageStarted && isFirstPageRequest(url)) {
            firstPageStarted = true;
            request.url = url;
            starter_(context, request);
        } else if (!pagedStarted && isPagedRequest(url)) {
            pagedStarted = true;
            state.currentStep = kPagedReplayStarted;
            request.url = url;
            starter_(context, request);
        }
    }
}

// --- the worker ----------------------------------------------------------------

FetchDataThread::FetchDataThread(BaiduFetchRequest request, Fetch fetch, Deliver deliver)
    : request_(std::move(request)), fetch_(std::move(fetch)), deliver_(std::move(deliver)), xxurl(request_.url) {}

void FetchDataThread::start(FetchWorkers& workers, ProviderContext& context, const BaiduFetchRequest& request) {
    ProviderContext* ctx = &context;
    workers.start(
        [ctx, request](FetchWorkers& pool) {
            const Fetch fetch = [&pool, ctx, request](const QString& url) {
                // A fresh client per page; the URL goes out exactly as the
                // page sent it (it is encoded already).
                HttpClient client = HttpClient::providerProfile();
                client.setCancelFlag(pool.cancelFlag());
                QString text, error;
                const bool ok = httpGetWithRetry(client, url, 2, text, &error);
                using ReplayVerdict = TOBJBaidu::ReplayVerdict;
                const ReplayVerdict verdict = ok ? TOBJBaidu::replayVerdict(url, text) : ReplayVerdict::Failed;
                // Every replayed request counts for the task; what its answer
                // says about the task is told to the run report.
                onMainThreadIfSameRun(pool, *ctx, request.runGeneration, [&] {
                    RunState& state = ctx->state();
                    state.ledger.requestMade(request.taskSerial);
                    if (verdict == ReplayVerdict::Failed)
                        state.ledger.failed(request.taskSerial, error);
                    else if (verdict == ReplayVerdict::Unreadable)
                        state.ledger.failed(request.taskSerial, kUnreadableAnswer);
                    else if (verdict == ReplayVerdict::NoHits) {
                        state.ledger.noResults(request.taskSerial, QString());
                        // The search's own answer says there is nothing: the
                        // task ends at the next check, not by the watchdog.
                        if (state.taskSerial == request.taskSerial)
                            state.pageEndedTask = true;
                    }
                });
                return text;
            };
            const Deliver deliver = [&pool, ctx, generation = request.runGeneration,
                                     serial = request.taskSerial](const Listing& listing) {
                return onMainThreadIfSameRun(pool, *ctx, generation,
                                             [&] { acceptForTask(*ctx, serial, listing); });
            };
            FetchDataThread(request, fetch, deliver).fetchPages();
        },
        request.runGeneration);
}

QString FetchDataThread::pagedUrl(QString url, int i, qint64 unixSeconds) {
    static const QRegularExpression pn(QStringLiteral("&pn=[0-9]+&"));
    static const QRegularExpression nn(QStringLiteral("&nn=[0-9]+&"));
    static const QRegularExpression t(QStringLiteral("&t=[0-9]+"));
    QRegularExpressionMatch m = pn.match(url);
    if (m.hasMatch())
        url.replace(m.captured(0), QStringLiteral("&pn=%1&").arg(i));
    m = nn.match(url);
    if (m.hasMatch())
        url.replace(m.captured(0), QStringLiteral("&nn=%1&").arg(10 * i));
    m = t.match(url);
    if (m.hasMatch()) {
        url.remove(m.captured(0));
        url += QStringLiteral("&t=") + QString::number(unixSeconds) + QStringLiteral("000");
    }
    return url;
}

void FetchDataThread::fetchPages() {
    if (isFirstPageRequest(xxurl)) {
        fetchPage(xxurl);
        return;
    }
    QString previous;
    int repeats = 0;
    for (int i = 0; i <= kLastPass; ++i) {
        xxurl = pagedUrl(xxurl, i, QDateTime::currentSecsSinceEpoch());
        const QString result = fetchPage(xxurl);
        if (result == QLatin1String("stop"))
            return;
        repeats = result == previous ? repeats + 1 : 0;
        previous = result;
        if (repeats >= kRepeatsToEnd)
            return;
    }
}

QString FetchDataThread::fetchPage(const QString& url) {
    QString result;
    const QString body = fetch_(url);
    // The service's answer without hits starts with its "result" member.
    if (body.left(10) == QLatin1String("{\"result\":"))
        return result;
    try {
        // A real JSON reader: escaped quotes, slashes and \u escapes inside
        // texts come out as the characters they stand for.
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
        if (!doc.isObject())
            return result;
        const QJsonValue content = doc.object().value(QLatin1String("content"));
        if (!content.isArray() || content.toArray().isEmpty())
            return result;
        for (const QJsonValue& element : content.toArray()) {
            if (element.isNull())
                continue;
            xxname.clear();
            xxtel.clear();
            xxaddress.clear();
            X.clear();
            Y.clear();
            xxxuid.clear();
            const QJsonObject poi = element.toObject();
            xxname = jsonText(poi, "name");
            xxtel = jsonText(poi, "tel");
            xxaddress = jsonText(poi, "addr");
            X = jsonText(poi, "x");
            Y = jsonText(poi, "y");
            if (!X.isEmpty() && !Y.isEmpty()) {
                const QString degrees = mercatorToLngLat(X, Y);
                if (degrees.size() < 3) {
                    X.clear();
                    Y.clear();
                } else {
                    const qsizetype at = degrees.indexOf(QLatin1Char('@'));
                    X = degrees.left(at);
                    Y = degrees.mid(at + 1);
                }
            }
            if (!deliverRow())
                return QStringLiteral("stop");
            if (result.isEmpty())
                result = xxname;
        }
    } catch (const std::exception&) {
        // An unreadable record ends the page; what was handed over stays.
    }
    return result;
}

bool FetchDataThread::deliverRow() {
    return deliver_(Listing{xxname, xxtel, xxaddress, request_.city, request_.keyword + QLatin1Char(' '), X, Y,
                            xxxuid});
}

QString FetchDataThread::mercatorToLngLat(const QString& x, const QString& y) {
    if (x.isEmpty() || y.isEmpty())
        return {};
    const double mx = std::fabs(mercatorNumber(x)) / 100;
    const double my = std::fabs(mercatorNumber(y)) / 100;
    double lng = 0;
    double lat = 0;
    baidu::mercatorToDegrees(mx, my, lng, lat);
    return degreesText(lng) + QLatin1Char('@') + degreesText(lat);
}

} // namespace vantorel
