// How the stall detectors treat a tick that finds its lane waiting: its
// page still loading, a script not yet answered, a request of the page or a
// fetch still in flight. Such a tick could not have made progress, so it is
// not counted as a tick without progress; but a lane that waits for ever
// must still end, so waiting ticks are counted on their own and, once a lane
// has waited kWaitCapFactor times its stall limit without a new row, the
// task is given up as "watchdog" with waitedOutDetail().
//
// Main thread only.
#pragma once

#include <QString>

namespace vantorel {

inline constexpr int kWaitCapFactor = 10;

// One waiting tick. waitTicks and waitTitle are the lane's own; lastTitle is
// the title of the lane's last reported row (a new one restarts the count);
// stallChecks is how many checks without progress the lane's detector
// allows. True: skip this tick (not counted); false: the lane has waited
// past its cap and the task is to be given up (the count is reset).
bool skipWaitingTick(int& waitTicks, QString& waitTitle, const QString& lastTitle, int stallChecks);

// The run report's detail for a task given up after waiting past the cap.
QString waitedOutDetail(int ticks);

} // namespace vantorel
