#include "providers/dituTuba.h"

#include "browser/Browser.h"
#include "engine/PageScripts.h"
#include "support/Endpoints.h"
#include "support/Escaping.h"

namespace vantorel {

namespace {
constexpr int kStallLimit = 5;
// The step a freshly requested search page starts from; its load end raises
// it, the first next-page click sets 1.
constexpr int kPageRequestedStep = -1;
} // namespace

void TOBJTuba::processDitu(ProviderContext& context) {
    RunState& state = context.state();
    Browser* browser = context.primaryBrowser();

    // A task whose page is not loaded yet: run start (step -2) or a completion,
    // whichever load ends of the blank page have moved the step since.
    if (state.tubaPageTask != state.taskSerial) {
        state.tubaPageTask = state.taskSerial;
        state.currentStep = kPageRequestedStep;
        if (browser) {
            browser->loadPage(buildSearchUrl(state));
            // The search page's load is the task's search.
            state.ledger.requestMade(state.taskSerial);
        }
        return;
    }

    context.steps().commonDetectDead(kStallLimit);
    // A lane whose page still owes an answer (loading, a script unanswered, a
    // request in flight) takes no step: it would land in the page being
    // replaced, or click again before the last click was answered.
    if (state.currentStep < -1 || state.currentStep > 1 || !browser || browser->pageWaiting())
        return;
    browser->runScript(pageScript(QStringLiteral("tuba_extract")));
    browser->runScript(pageScript(QStringLiteral("tuba_next_page")));
}

QString TOBJTuba::buildSearchUrl(const RunState& state) {
    // The page's own script splits its fragment at '&' and '=' and decodes
    // each value: every value is encoded on its own, so "H&M" stays whole.
    return endpoints().tuba + QStringLiteral("/search/#c=") + encodeQueryValue(state.currentCity) +
           QStringLiteral("&k=") + encodeQueryValue(state.currentDistrict + state.currentKeyword) +
           QStringLiteral("&pn=1&rn=10&wf=ls");
}

} // namespace vantorel
