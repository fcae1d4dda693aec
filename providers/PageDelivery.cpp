/*
 * Carries a worker's fetched listings to intake one at a time on the main thread, and only while
 * the run that asked for them is still the active run.
 */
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
    // handOver returns only after the lambda has run or been refused at shutdown, so ran, captured
    // by reference, is final when read.
    pool.handOver([&] {
        if (!isSameRun(context, runGeneration))
            return;
        fn();
        ran = true;
    });
    return ran;
}

void acceptForTask(ProviderContext& context, std::uint64_t taskSerial, const Listing& listing) {
    RunState& state = context.state();
    state.ledger.answered(taskSerial, 1);
    // Intake's count changes while this is set are this task's.
    state.deliveringSerial = taskSerial;
    context.intake().accept(listing);
    // Cleared so that count changes after this listing are not filed under its task.
    state.deliveringSerial = 0;
}

bool deliverListings(FetchWorkers& pool, ProviderContext& context, std::uint64_t runGeneration,
                     std::uint64_t taskSerial, const QList<Listing>& listings) {
    for (const Listing& listing : listings)
        if (!onMainThreadIfSameRun(pool, context, runGeneration,
                                   [&] { acceptForTask(context, taskSerial, listing); }))
            return false;
    return true;
}

} // namespace vantorel
