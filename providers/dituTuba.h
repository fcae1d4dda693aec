// Tuba: drives the service's search page in the primary browser. Each task
// loads the search page with its city and keyword in the URL fragment; on
// every later tick the provider reports the listings of the page shown
// (tuba_extract) and clicks the page's next-page link (tuba_next_page). The
// provider never finishes a task itself: the shared watchdog (limit 5) does,
// once the last page has been reported and no new title arrives, or when the
// page never loads. The scripts use the page's own `$`; nothing is injected
// beforehand.
//
// Every task gets its search page: whether the current task's page was loaded
// is kept per task (RunState::tubaPageTask), not read from the step, so the
// late load end of the blank page that completion loads cannot make a task
// skip its page.
//
// Main thread only.
#pragma once

#include "engine/RunState.h"
#include "providers/ProviderContext.h"

#include <QString>

namespace vantorel {

class TOBJTuba : public Provider {
public:
    void tick(ProviderContext& context) override { processDitu(context); }

    // One tick: the search page of a task that has none yet (step -1, no
    // watchdog); otherwise the watchdog, then at steps -1..1 the extraction
    // and next-page scripts, in that order.
    void processDitu(ProviderContext& context);

    // The search page of the current task: base + "/search/#c=" + city +
    // "&k=" + district and keyword + "&pn=1&rn=10&wf=ls", as typed (the page
    // reads its own fragment).
    static QString buildSearchUrl(const RunState& state);
};

} // namespace vantorel
