#include "providers/dituGaode.h"

#include "browser/Browser.h"
#include "engine/PageScripts.h"
#include "providers/ServiceRefusal.h"
#include "engine/StallWait.h"
#include "support/Endpoints.h"
#include "support/Messages.h"
#include "support/Sqlite.h"
#include "support/Text.h"
#include "support/TickCount.h"

#include <QThread>
#include <utility>

namespace vantorel {

namespace {
constexpr std::uint32_t kHostPageLifetimeMs = 180000;
constexpr int kReloadPauseMs = 100;
constexpr int kStallTicks = 30;  // the task is given up on the tick after this many
constexpr int kAreaFields = 5;

void inject(ProviderContext& context, const QString& script) {
    if (Browser* page = context.primaryBrowser())
        page->runScript(script);
}
} // namespace

TOBJGaode::TOBJGaode()
    : TOBJGaode(&tickCount, [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }) {}

TOBJGaode::TOBJGaode(Clock clock, Pause pause) : clock_(std::move(clock)), pause_(std::move(pause)) {}

QString TOBJGaode::placeUrlPrefix() { return endpoints().gaode + QStringLiteral("/place/"); }

QJsonObject TOBJGaode::citySearchArgs(const RunState& state) {
    return {{"mode", "city"},
            {"city", state.currentCity},
            {"keyword", state.currentKeyword},
            {"pageIndex", state.pageIndex},
            {"placeUrl", placeUrlPrefix()}};
}

QJsonObject TOBJGaode::areaSearchArgs(const RunState& state) {
    return {{"mode", "area"},
            {"keyword", state.currentKeyword},
            {"areaCity", state.areaCity},
            {"lng", state.areaLng},
            {"lat", state.areaLat},
            {"pageIndex", state.pageIndex},
            {"placeUrl", placeUrlPrefix()}};
}

void TOBJGaode::ProcessGaoDeDitu(ProviderContext& context) {
    RunState& state = context.state();
    try {
        const std::uint32_t now = clock_();
        if (std::uint32_t(now - state.pageLoadTick) > kHostPageLifetimeMs) {
            // A long-lived page is replaced; the step stays, and the next tick
            // carries on where this one would have.
            state.pageLoadTick = now;
            if (Browser* page = context.primaryBrowser()) {
                page->blankPage();
                pause_(kReloadPauseMs);
                page->loadPage(state.hostPageUrl.isEmpty() ? startPageUrl(state.traits) : state.hostPageUrl);
            }
            return;
        }
        // A refusal the page reported: one that waiting cannot heal stops
        // the run at its first answer.
        if (!state.pageRefusal.isEmpty()) {
            const QString info = std::exchange(state.pageRefusal, QString());
            if (gaodeRefusalIsLasting(info)) {
                context.stopRunEarly(gaodeRefusalStop(info));
                return;
            }
        }
        detectDead(context);
        runSteps(context);
    } catch (const SqliteError&) {
        // The store cannot hand out tasks: run control ends the run.
        throw;
    } catch (...) {
        showMessage(QStringLiteral("软件遇到异常"));
    }
}

void TOBJGaode::runSteps(ProviderContext& context) {
    RunState& state = context.state();

    // Areas belong to the task that asked for them: another task never
    // searches them under its own city.
    if (state.areaTaskSerial != state.taskSerial) {
        state.searchAreaList.clear();
        state.areaTaskSerial = state.taskSerial;
    }

    if (state.currentStep >= -1 && state.currentStep <= 1) {
        ++state.pageIndex;
        inject(context, pageScript(QStringLiteral("gaode_place_search"), citySearchArgs(state)));
    }
    if (state.currentStep == 5) {
        state.searchAreaList.clear();
        inject(context, pageScript(QStringLiteral("gaode_business_areas"), {{"city", state.currentCity}}));
    }
    if (state.currentStep == 3) {
        state.pageIndex = 0;
        if (state.searchAreaList.isEmpty()) {
            context.steps().commonCompletedQuery();
            return;
        }
        const QStringList fields = splitByDelimiter(state.searchAreaList.takeFirst(), QStringLiteral("@"));
        state.stepDeadDetect = 0;
        if (fields.size() == kAreaFields) {
            state.areaCity = fields[0];
            state.currentDistrict = fields[2];
            state.areaLng = fields[3];
            state.areaLat = fields[4];
            state.currentStep = 4;
        }
    }
    if (state.currentStep == 4) {
        ++state.pageIndex;
        context.setRunStatus(QStringLiteral("正在采集：") + state.currentCity + QLatin1Char(' ') +
                             state.currentDistrict + QLatin1Char(' ') + state.currentKeyword);
        inject(context, pageScript(QStringLiteral("gaode_place_search"), areaSearchArgs(state)));
    }
    if (state.currentStep == 20)
        context.steps().commonCompletedQuery();
}

void TOBJGaode::detectDead(ProviderContext& context) {
    RunState& state = context.state();
    // A tick spent waiting for the page or the service is no tick without
    // progress, up to the cap of engine/StallWait.h.
    if (const Browser* page = context.primaryBrowser(); page && page->pageWaiting()) {
        if (skipWaitingTick(state.stepWaitTicks, state.stepWaitTitle, state.lastRowTitle, kStallTicks + 1))
            return;
        state.ledger.waitedOut(state.taskSerial, waitedOutDetail(kWaitCapFactor * (kStallTicks + 1)));
        state.stepDeadDetect = 0;
        context.steps().commonCompletedQuery();
        return;
    }
    const QString label = context.countLabelText();
    // Rows that arrive but are all filtered out still show the service is
    // answering: the title of the last delivered row counts as progress too.
    if (state.pageEndedTask) {
        // The page has said how the task ends.
        state.pageEndedTask = false;
        state.stepDeadDetect = 0;
        context.steps().commonCompletedQuery();
        return;
    }
    const bool unchanged = state.currentStep == state.watchStep && label == state.watchCountText &&
                           state.lastRowTitle == state.watchRowTitle;
    if (unchanged)
        ++state.stepDeadDetect;
    else
        state.stepDeadDetect = 0;
    if (state.stepDeadDetect > kStallTicks) {
        state.stepDeadDetect = 0;
        context.steps().commonCompletedQuery();
    }
    state.watchStep = state.currentStep;
    state.watchCountText = label;
    state.watchRowTitle = state.lastRowTitle;
}

} // namespace vantorel
