// 360 map: scrapes the result list of the 360 map site's "/old" page in two
// lanes at once, the main lane in the primary browser on currentStep, the
// secondary lane in the secondary browser on form9Step with a task of its
// own. The scripts use the page's own $ (in the secondary browser the
// page-script library, which its load end puts in place). The step machine
// is short:
//
//   0/1  search city, district and keyword (3)
//   3    read the list shown, then open the whole list and click the next
//        page, on every tick
//
// A task ends when the last reported title has not changed for more than
// four checks: on the last page the same list is read again. The main lane
// uses the shared watchdog, the secondary lane its own detector. The run ends
// only when both lanes have found the queue empty.
#pragma once

#include "providers/ProviderContext.h"

namespace vantorel {

class TOBJ360 : public Provider {
public:
    void tick(ProviderContext& context) override {
        processDitu360(context);
        processDitu360BBB(context);
    }

    // One tick of the main lane (primary browser, currentStep).
    void processDitu360(ProviderContext& context);
    // One tick of the secondary lane (secondary browser, form9Step).
    void processDitu360BBB(ProviderContext& context);

    // The secondary lane's stall detector; on a stall it has already given
    // the lane its next task. The result is for tests.
    static bool detectDead(ProviderContext& context, int limit);
    // Gives the secondary lane its next task, or ends its part of the run.
    static void completedQuery(ProviderContext& context);
};

} // namespace vantorel
