/*
 * Resets the per-run values at each run start. Task fields such as currentCity, currentKeyword and
 * currentStep, the serial and generation counters, the ledger and the resume values are left as
 * they are.
 */
#include "engine/RunState.h"

namespace vantorel {

void RunState::clearOrInit() {
    titleExcludeWords.clear();
    addressExcludeWords.clear();
    searchAreaList.clear();
    currentDistrict.clear();
    stepDeadDetect = 0;
    stepStallCount = 0;
    pageIndex = 0;
    hostPageUrl.clear();
    watchRowTitle.clear();
    tianPageIndex = 0;
    tianReceived = 0;
    tianWatchReceived = 0;
    qqTotalCount = 0;
    qqPageIndex = 0;
    qqDonePages = 0;
    keyFigures.clear();
    form9DeadCounter = 0;
    form9IdleCounter = 0;
    form9PrevTitle.clear();
    form9LastTitle.clear();
    form9City.clear();
    form9District.clear();
    form9Keyword.clear();
    tubaPageTask = 0;
    pageEndedTask = false;
    pageRefusal.clear();
    form9PageEndedTask = false;
    stepWaitTicks = 0;
    stepWaitTitle.clear();
    form9WaitTicks = 0;
    form9WaitTitle.clear();
    // The tick counters restart, so slowedNote judges shares of this run's ticks only.
    ticks = 0;
    lateTicks = 0;
    waitedTicks = 0;
}

} // namespace vantorel
