// How a run's ticks went, and the note that says why a run goes slower than
// its ticks. A tick that comes more than a tick late means the machine was
// busy (the timer does not replay the ticks it missed: the run simply goes
// on); a tick that finds the page or the service still owing an answer means
// the service is slow. The collector's progress line and summary and the
// window's status show the note.
//
// Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace vantorel {

struct RunState;

// Counts one tick of the run: late or not (sinceTick, invalid at the first
// tick, is restarted), and whether it found the run waiting.
void noteTickTiming(RunState& state, QElapsedTimer& sinceTick, int intervalMs, bool waiting);

// "本机繁忙，已放慢", "地图服务响应慢", both joined by "；", or empty.
QString slowedNote(const RunState& state);

} // namespace vantorel
