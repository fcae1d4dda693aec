#include "support/ProviderTraits.h"

#include "support/Endpoints.h"
#include "support/HostPage.h"

namespace vantorel {

QString startPageUrl(const ProviderTraits& traits) {
    switch (traits.startPage) {
    case StartPage::None: return {};
    case StartPage::HostPageFile:
        // Served by the browser from the installed file's bytes, never
        // opened as a file.
        return hostPageUrl();
    case StartPage::ServicePath: return endpoints().byKey(QLatin1String(traits.endpointKey)) + traits.startPath;
    }
    return {};
}

} // namespace vantorel
