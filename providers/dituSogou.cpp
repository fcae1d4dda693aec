#include "providers/dituSogou.h"

#include "browser/Browser.h"
#include "engine/PageLibrary.h"
#include "engine/PageScripts.h"
#include "providers/SecondaryLaneTasks.h"

#include <QJsonObject>

namespace vantorel {

namespace {
constexpr int kStallLimit = 9;
constexpr int kLibraryWanted = 20;
constexpr int kCitySwitched = 21;
constexpr int kReadList = 3;
constexpr int kPaging = 4;
constexpr int kTaskDone = 9;
} // namespace

// What the step machine needs of one lane: its browser, its step and its task.
struct TOBJSogou::Lane {
    Browser* browser;
    int& step;
    const QString& city;
    const QString& district;
    const QString& keyword;
};

void TOBJSogou::processDituSogou(ProviderContext& context) {
    RunState& state = context.state();
    if (context.steps().commonDetectDead(kStallLimit))
        state.currentStep = kTaskDone;
    if (state.currentStep == kTaskDone) {
        context.steps().commonCompletedQuery();
        return;
    }
    runSteps({context.primaryBrowser(), state.currentStep, state.currentCity, state.currentDistrict,
              state.currentKeyword});
}

void TOBJSogou::processDituSogouBBB(ProviderContext& context) {
    RunState& state = context.state();
    if (detectDead(context, kStallLimit))
        state.form9Step = kTaskDone;
    if (state.form9Step == kTaskDone) {
        completedQuery(context);
        return;
    }
    if (state.form9Step == kCitySwitched && state.form9City.isEmpty()) {
        completedQuery(context);
        return;
    }
    runSteps({context.secondaryBrowser(), state.form9Step, state.form9City, state.form9District,
              state.form9Keyword});
}

void TOBJSogou::runSteps(const Lane& lane) {
    Browser* browser = lane.browser;
    // A lane whose page still owes an answer (loading, a script unanswered, a
    // request in flight) takes no step: it would land in the page being
    // replaced, or click again before the last click was answered.
    if (!browser || browser->pageWaiting())
        return;
    // Each test reads the step afresh: a step set here hands over to a later
    // test in the same tick; one set by the page is seen from the next tick.
    if (lane.step >= -1 && lane.step <= 1) {
        browser->runScript(pageScript(QStringLiteral("sogou_library_switch")));
        browser->runScript(pageScript(QStringLiteral("sogou_library_request")));
        browser->runScript(pageScript(QStringLiteral("sogou_city_switch"), QJsonObject{{"city", lane.city}}));
    }
    if (lane.step == kLibraryWanted) {
        QString library;
        try {
            library = loadPageLibrary();
        } catch (const PageLibraryError&) {
            // Nothing to inject: the rest of the tick is dropped and the step
            // stays, until the watchdog gives the task up.
            return;
        }
        browser->runScript(library);
        lane.step = 1;
    }
    if (lane.step == kCitySwitched)
        browser->runScript(pageScript(QStringLiteral("sogou_search"),
                                      QJsonObject{{"city", lane.city},
                                                  {"district", lane.district},
                                                  {"keyword", lane.keyword}}));
    if (lane.step == kReadList)
        browser->runScript(pageScript(QStringLiteral("sogou_list")));
    if (lane.step == kPaging)
        browser->runScript(pageScript(QStringLiteral("sogou_pager")));
}

bool TOBJSogou::detectDead(ProviderContext& context, int limit) {
    return secondaryLaneStalled(context.state(), limit, secondaryLaneWaiting(context));
}

void TOBJSogou::completedQuery(ProviderContext& context) { secondaryLaneNextTask(context); }

} // namespace vantorel
