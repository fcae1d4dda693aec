// Gaode: searches through the map service's JavaScript API in a local host
// page (cef_300_percent.pak in the working directory). Every tick injects at
// most one script into that page; everything the page learns comes back as
// page-bridge messages (rows, step changes, business areas).
//
// Steps: -1..1 page through the city-wide search; a city of 800 hits or more
// goes to 5, which asks for the city's business areas and moves to 3; 3 takes
// the next area from searchAreaList (the task ends when none is left) and
// goes to 4, which pages through a 6 km radius search around the area's
// centre until a page comes back empty (back to 3); 20 ends the task.
//
// Main thread only: ticks and bridge messages never overlap.
#pragma once

#include "providers/ProviderContext.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace vantorel {

class TOBJGaode : public Provider {
public:
    using Clock = std::function<std::uint32_t()>;  // the millisecond tick count
    using Pause = std::function<void(int ms)>;     // blocks the main thread

    TOBJGaode();
    // For step-machine tests: a fake clock and a pause that only records.
    TOBJGaode(Clock clock, Pause pause);

    void tick(ProviderContext& context) override { ProcessGaoDeDitu(context); }

    // One tick. When more than 180 s have passed since the host page was
    // last loaded, the tick only reloads it. Otherwise the stall check, then
    // the step handlers in order. A fault of the tick is shown as "软件遇到异常"
    // and the run goes on; a store failure is left to run control.
    void ProcessGaoDeDitu(ProviderContext& context);

    // Gives up the task after 31 ticks in a row in which neither the step,
    // nor the accepted-record count, nor the title of the last delivered row
    // changed.
    static void detectDead(ProviderContext& context);

    // The parameters of the place-search script for the current page: the
    // whole city, or the current area (a radius search).
    static QJsonObject citySearchArgs(const RunState& state);
    static QJsonObject areaSearchArgs(const RunState& state);

    // The detail link of a point is this followed by its id.
    static QString placeUrlPrefix();

private:
    void runSteps(ProviderContext& context);

    Clock clock_;
    Pause pause_;
};

} // namespace vantorel
