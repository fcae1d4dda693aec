#include "providers/ditu360.h"

#include "browser/Browser.h"
#include "engine/PageScripts.h"
#include "providers/SecondaryLaneTasks.h"

#include <QJsonObject>

namespace vantorel {

namespace {
constexpr int kStallLimit = 4;
constexpr int kReadList = 3;

// The lane's page still owes an answer (loading, a script unanswered, a
// request in flight): a step now would land in the page being replaced, or
// click again before the last click was answered (and the page draws only
// the answer to its latest request).
bool pageWaiting(const Browser* browser) { return browser && browser->pageWaiting(); }

void injectStep(Browser* browser, int step, const QString& city, const QString& district, const QString& keyword) {
    if (!browser)
        return;
    if (step == 0 || step == 1)
        browser->runScript(pageScript(QStringLiteral("qihoo360_search"),
                                      QJsonObject{{"city", city}, {"district", district}, {"keyword", keyword}}));
    if (step == kReadList) {
        browser->runScript(pageScript(QStringLiteral("qihoo360_list")));
        browser->runScript(pageScript(QStringLiteral("qihoo360_pager")));
    }
}
} // namespace

void TOBJ360::processDitu360(ProviderContext& context) {
    // The watchdog completes a stalled task itself and reloads the page
    // with step -2, so nothing below runs for it in this tick.
    context.steps().commonDetectDead(kStallLimit);
    const RunState& state = context.state();
    if (pageWaiting(context.primaryBrowser()))
        return;
    injectStep(context.primaryBrowser(), state.currentStep, state.currentCity, state.currentDistrict,
               state.currentKeyword);
}

void TOBJ360::processDitu360BBB(ProviderContext& context) {
    const RunState& state = context.state();
    if (state.form9City.isEmpty()) {
        completedQuery(context);
        return;
    }
    // A task change by the detector is followed by the new task's search.
    detectDead(context, kStallLimit);
    if (pageWaiting(context.secondaryBrowser()))
        return;
    injectStep(context.secondaryBrowser(), state.form9Step, state.form9City, state.form9District,
               state.form9Keyword);
}

bool TOBJ360::detectDead(ProviderContext& context, int limit) {
    if (!secondaryLaneStalled(context.state(), limit, secondaryLaneWaiting(context)))
        return false;
    completedQuery(context);
    return true;
}

void TOBJ360::completedQuery(ProviderContext& context) { secondaryLaneNextTask(context); }

} // namespace vantorel
