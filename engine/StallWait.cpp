/*
 * Counts a lane's waiting ticks per row title and builds the give-up detail.
 */
#include "engine/StallWait.h"

#include <algorithm>

namespace vantorel {

bool skipWaitingTick(int& waitTicks, QString& waitTitle, const QString& lastTitle, int stallChecks) {
    if (lastTitle != waitTitle) {
        waitTitle = lastTitle;
        waitTicks = 0;
    }
    // E.g. stallChecks 3 allows 30 waiting ticks and the 31st returns false; a stallChecks of 0 or
    // less counts as 1.
    if (++waitTicks <= kWaitCapFactor * std::max(1, stallChecks))
        return true;
    waitTicks = 0;
    return false;
}

QString waitedOutDetail(int ticks) {
    return QStringLiteral("the page or service kept the task waiting for %1 ticks without a new listing")
        .arg(ticks);
}

} // namespace vantorel
