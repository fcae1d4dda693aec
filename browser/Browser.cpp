/*
 * Gives the Gaode host page's bytes from the source set by setHostPageSource, or from the
 * installed file when none is set.
 */
#include "browser/Browser.h"

#include "support/HostPage.h"

namespace vantorel {

void Browser::setHostPageSource(HostPageSource source) {
    hostPageSource_ = std::move(source);
}

bool Browser::hostPageHtml(QByteArray* html, QString* error) const {
    if (hostPageSource_)
        return hostPageSource_(html, error);
    return readInstalledHostPage(html, error);
}

} // namespace vantorel
