// The hand-over of a fetched page's listings from a worker to intake, shared
// by every provider that fetches on FetchWorkers. Each listing is handed over
// synchronously (the worker waits until intake has taken it) and only while
// the run that asked for the page is still the active run; the listings carry
// the task that requested the page, never the task that is current when they
// arrive.
//
// Worker threads only.
#pragma once

#include "results/Listing.h"

#include <QList>
#include <cstdint>
#include <functional>

namespace vantorel {

class FetchWorkers;
class ProviderContext;

// Whether the run of that generation is still the active run. Main thread.
bool isSameRun(ProviderContext& context, std::uint64_t runGeneration);

// Hands the listings over one by one, filed in the run report under the task
// of that serial (the task that asked for the page). Returns false as soon as
// the run has ended or the pool is shutting down: the rest is dropped.
bool deliverListings(FetchWorkers& pool, ProviderContext& context, std::uint64_t runGeneration,
                     std::uint64_t taskSerial, const QList<Listing>& listings);

// One listing of that task to intake. Main thread.
void acceptForTask(ProviderContext& context, std::uint64_t taskSerial, const Listing& listing);

// Runs fn on the main thread while the run is still active; false when it
// did not run.
bool onMainThreadIfSameRun(FetchWorkers& pool, ProviderContext& context, std::uint64_t runGeneration,
                           const std::function<void()>& fn);

} // namespace vantorel
