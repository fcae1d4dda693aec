// Tianditu: pages through the service's POI query (/data/qpoi) for the
// current task, one page of 300 per tick, requested synchronously inside the
// tick. A task ends only through this provider's own stall detector, once
// the accepted-record count has stopped moving for three ticks.
#pragma once

#include "providers/ProviderContext.h"

#include <QString>

namespace vantorel {

class TOBJTian : public Provider {
public:
    void tick(ProviderContext& context) override { processDitu(context); }

    // One tick: the stall check, then the page tianPageIndex, then the index
    // moves on whatever the page brought.
    static void processDitu(ProviderContext& context);

    // Completes the task on the check after dcLimit unchanged ones of the
    // count label; true when it did.
    static bool MyDetectDead(ProviderContext& context, int dcLimit);

    // The unencoded request URL of one page. postStr is written by a JSON
    // encoder, so quotes and backslashes in the task stay inside their string.
    static QString buildRequestUrl(const RunState& state, int pageIndex);

    // Fetches one page (URL encoded once here) and hands each POI to intake.
    // Network, HTTP and parse failures yield nothing and are not reported.
    static void bd_processData(ProviderContext& context, const QString& purl);
};

} // namespace vantorel
