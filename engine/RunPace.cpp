#include "engine/RunPace.h"

#include "engine/RunState.h"

#include <algorithm>

namespace vantorel {

namespace {
// A tick is late when it comes this much after its time, and at least twice
// its interval apart: short hiccups of a fast tick are not a busy machine.
constexpr qint64 kLateSlackMs = 500;
// Shares of the run's ticks that make a note, and the fewest ticks for one.
constexpr qint64 kLateShare = 20;  // one tick in 20 late
constexpr qint64 kWaitedShare = 3; // one tick in 3 waiting
constexpr qint64 kFewestTicks = 3;
} // namespace

void noteTickTiming(RunState& state, QElapsedTimer& sinceTick, int intervalMs, bool waiting) {
    ++state.ticks;
    if (sinceTick.isValid()) {
        const qint64 gap = sinceTick.elapsed();
        if (gap > std::max<qint64>(2 * qint64(intervalMs), intervalMs + kLateSlackMs))
            ++state.lateTicks;
    }
    sinceTick.start();
    if (waiting)
        ++state.waitedTicks;
}

QString slowedNote(const RunState& state) {
    QStringList notes;
    if (state.lateTicks >= kFewestTicks && state.lateTicks * kLateShare >= state.ticks)
        notes << QStringLiteral("本机繁忙，已放慢");
    if (state.waitedTicks >= kFewestTicks && state.waitedTicks * kWaitedShare >= state.ticks)
        notes << QStringLiteral("地图服务响应慢");
    return notes.join(QStringLiteral("；"));
}

} // namespace vantorel
