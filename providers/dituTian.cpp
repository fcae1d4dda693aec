#include "providers/dituTian.h"

#include "providers/JsonText.h"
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

void TOBJTian::processDitu(ProviderContext& context) {
    if (MyDetectDead(context, kStallLimit))
        return;
    RunState& state = context.state();
    bd_processData(context, buildRequestUrl(state, state.tianPageIndex));
    ++state.tianPageIndex;
}

bool TOBJTian::MyDetectDead(ProviderContext& context, int dcLimit) {
    RunState& state = context.state();
    const QString label = context.countLabelText();
    if (label == state.watchCountText)
        ++state.stepDeadDetect;
    else
        state.stepDeadDetect = 0;
    bool completed = false;
    if (state.stepDeadDetect > dcLimit) {
        state.stepDeadDetect = 0;
        context.steps().commonCompletedQuery();
        completed = true;
    }
    state.watchCountText = label;
    return completed;
}

QString TOBJTian::buildRequestUrl(const RunState& state, int pageIndex) {
    const QString keyWord = state.currentCity + QLatin1Char(' ') + state.currentDistrict + QLatin1Char(' ') +
                            state.currentKeyword + QLatin1Char(' ');
    // Members in the order the service documents them, no blanks between
    // tokens.
    const QString postStr = QStringLiteral("{\"yingjiType\":0,\"sourceType\":0,\"keyWord\":") + jsonString(keyWord) +
                            QStringLiteral(",\"level\":10,\"mapBound\":\"110.87265,21.82071,114.38828,22.27131\","
                                           "\"queryType\":1,\"start\":") +
                            QString::number(qint64(pageIndex) * kPageSize) +
                            QStringLiteral(",\"count\":300,\"queryTerminal\":10000}");
    return endpoints().tianditu + QStringLiteral("/data/qpoi?postStr=") + postStr + QStringLiteral("&type=query");
}

void TOBJTian::bd_processData(ProviderContext& context, const QString& purl) {
    HttpClient client = HttpClient::providerProfile();
    QString text;
    httpGetWithRetry(client, encodeUrl(purl), 2, text);

    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonValue pois = doc.object().value(QLatin1String("pois"));
    if (!pois.isArray())
        return;
    RunState& state = context.state();
    for (const QJsonValue& element : pois.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject poi = element.toObject();
        QString x, y;
        QString lonlat = jsonText(poi, "lonlat");
        lonlat.replace(QStringLiteral("  "), QStringLiteral(" "));
        const QStringList parts = splitByDelimiter(lonlat, QStringLiteral(" "));
        if (parts.size() == 2) {
            x = parts[0];
            y = parts[1];
        }
        context.intake().addRowToTable(jsonText(poi, "name"), jsonText(poi, "phone"), jsonText(poi, "address"),
                                       state.currentCity, state.currentKeyword + QLatin1Char(' '), x, y, QString());
    }
}

} // namespace vantorel
