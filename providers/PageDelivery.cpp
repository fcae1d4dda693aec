#include "providers/PageDelivery.h"

#include "providers/FetchWorkers.h"
#include "providers/ProviderContext.h"

namespace vantorel {

bool isSameRun(ProviderContext& context, std::uint64_t runGeneration) {
    return context.runActive() && context.state().runGeneration == runGeneration;
}

bool onMainThreadIfSameRun(FetchWorkers& pool, ProviderContext& context, std::uint64_t runGeneration,
                           const std::function<void()>& fn) {
    bool ran = false;
    pool.handOver([&] {
        if (!isSameRun(context, runGeneration))
            return;
        fn();
        ran = true;
    });
    return ran;
}

bool deliverListings(FetchWorkers& pool, ProviderContext& context, std::uint64_t runGeneration,
                     const QList<Listing>& listings) {
    for (const Listing& listing : listings)
        if (!onMainThreadIfSameRun(pool, context, runGeneration, [&] { context.intake().accept(listing); }))
            return false;
    return true;
}

} // namespace vantorel
