// Sogou map: scrapes the result list of the Sogou map page in two lanes at
// once. The main lane drives the primary browser on currentStep with the
// current task; the secondary lane drives the secondary browser on form9Step
// with a task of its own. Both run the same step machine with the same page
// scripts, which reach the page through the page-script library taken as $j,
// so that the page keeps its own $:
//
//   -1/0/1  take the library as $j (or ask for it: 20), switch the page to
//           the lane's city (21)
//   20      inject the library, back to 1
//   21      search district and keyword once the page shows the city (3)
//   3       open "more results" or read the list (4)
//   4       next page (3), last of several pages (9), single page: stays
//   9       the lane's task change
//
// The main lane's stalls are found by the shared watchdog (limit 9), which
// leaves the task change to this provider; the secondary lane has its own
// detector. The run ends when the main lane finds the queue empty.
#pragma once

#include "providers/ProviderContext.h"

namespace vantorel {

class Browser;

class TOBJSogou : public Provider {
public:
    void tick(ProviderContext& context) override {
        processDituSogou(context);
        processDituSogouBBB(context);
    }

    // One tick of the main lane (primary browser, currentStep).
    void processDituSogou(ProviderContext& context);
    // One tick of the secondary lane (secondary browser, form9Step).
    void processDituSogouBBB(ProviderContext& context);

    // The secondary lane's stall detector; true when the lane is stalled.
    static bool detectDead(ProviderContext& context, int limit);
    // Gives the secondary lane its next task, or ends its part of the run.
    static void completedQuery(ProviderContext& context);

private:
    struct Lane;
    void runSteps(const Lane& lane);
};

} // namespace vantorel
