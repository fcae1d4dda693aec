// The one table of map services: each row is a service's traits (code,
// label, tick, start page, how its tasks are built, what a load end injects,
// how completion resets its page) and the factory of its provider object.
// Adding a provider is one file with its Provider class and one row here.
//
// The table is fixed at build time; reading it is safe from any thread.
#pragma once

#include "providers/ProviderContext.h"
#include "support/ProviderTraits.h"

#include <QString>
#include <memory>
#include <vector>

namespace vantorel {

class FetchWorkers;

// What a provider object may be built with: the worker pool of run control.
struct ProviderServices {
    FetchWorkers& workers;
};

struct ProviderEntry {
    ProviderTraits traits;
    // Builds the provider; null while the service has no provider yet (a run
    // with it is refused at start).
    std::unique_ptr<Provider> (*make)(ProviderServices& services) = nullptr;
};

// Every row, in code order 1..7 (the radio buttons' order).
const std::vector<ProviderEntry>& providerTable();

// The row of a code, or null for a code without one (0 included).
const ProviderEntry* providerEntry(int code);

// The row of a collector name (gaode, 360, baidu, sogou, tencent, tuba,
// tianditu), or null.
const ProviderEntry* providerEntryByName(const QString& name);

// The traits of a code; the empty row (code 0, tick 1800, nothing else) for
// a code without one.
const ProviderTraits& providerTraits(int code);

} // namespace vantorel
