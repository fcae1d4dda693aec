// The secondary lane's own stall detector and task change, shared by the two
// providers that work two tasks at once (Sogou and 360). The secondary lane
// runs in the secondary browser on form9Step with the task in form9City,
// form9District and form9Keyword, and takes its tasks from the same queue as
// the main lane.
//
// Main thread only (called from the provider's tick).
#pragma once

#include "providers/ProviderContext.h"

namespace vantorel {

// One check of the secondary lane's stall detector. While form9Step is 0 or
// below it only counts idle checks, and the 12th in a row is a stall; above
// 0 a stall is the check after `limit` checks at which form9LastTitle stayed
// the same. On a stall both counters go back to 0 and true is returned; the
// caller changes the task. A check that finds the lane waiting (its page
// loading, a script unanswered, a request in flight) is not counted, up to
// the cap of engine/StallWait.h, past which the task is given up as well.
bool secondaryLaneStalled(RunState& state, int limit, bool laneWaiting = false);

// Whether the secondary lane's page owes an answer (no browser: never).
bool secondaryLaneWaiting(ProviderContext& context);

// Gives the secondary lane the next task of the queue: the task is set, the
// step becomes 1 at once (the step-1 scripts simply fail until the page is
// there) and the secondary browser is blanked and, after the 100 ms pause,
// loaded with the provider's start page. With the queue empty the lane's
// step becomes 999, and the run ends when the main lane is at 999 as well.
void secondaryLaneNextTask(ProviderContext& context);

} // namespace vantorel
