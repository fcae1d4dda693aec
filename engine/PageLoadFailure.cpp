/*
 * Decides whether a failed load ends a lane's task. It passes only main-frame failures that carry
 * a reason, during a run of a page-driven provider, while the lane still has a task, and then
 * builds the detail text.
 */
#include "engine/PageLoadFailure.h"

#include "engine/RunState.h"

namespace vantorel {

namespace {
constexpr int kQueueEmpty = 999;
} // namespace

QString taskEndingLoadFailure(const RunState& state, PageLane lane, const QString& url, const QString& reason,
                              bool isMainFrame) {
    if (!isMainFrame || reason.isEmpty() || !state.traits.usesBrowser || state.providerCode == 0)
        return {};
    if (lane == PageLane::Main) {
        // A lane whose step is 999 or whose city and district are both empty has no task left to
        // end.
        if (state.currentStep == kQueueEmpty ||
            (state.currentCity.isEmpty() && state.currentDistrict.isEmpty()))
            return {};
    } else {
        if (!state.traits.endsWithSecondaryLane || state.form9Step == kQueueEmpty ||
            (state.form9City.isEmpty() && state.form9District.isEmpty()))
            return {};
    }
    return url.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, url);
}

} // namespace vantorel
