#include "support/ProviderTraits.h"

#include "support/Endpoints.h"

#include <QDir>

namespace vantorel {

QString startPageUrl(const ProviderTraits& traits) {
    switch (traits.startPage) {
    case StartPage::None: return {};
    case StartPage::HostPageFile: {
        // "file:///" followed by the working directory as the system gives it.
        QString dir = QDir::currentPath();
        while (dir.startsWith(QLatin1Char('/')))
            dir.remove(0, 1);
        return QStringLiteral("file:///") + dir + QStringLiteral("/cef_300_percent.pak");
    }
    case StartPage::ServicePath: return endpoints().byKey(QLatin1String(traits.endpointKey)) + traits.startPath;
    }
    return {};
}

} // namespace vantorel
