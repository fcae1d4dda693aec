// The state of a collection run, shared by run control, the page bridge, the
// step protocol and the providers. One instance is owned by run control and
// passed by reference; it is touched on the main thread only.
//
// Invariants: currentStep is -2 while the page of a new task or run loads
// (page step reports are ignored then), 999 once the queue is empty; the task
// fields always describe the task whose records are being accepted.
#pragma once

#include "engine/TaskLedger.h"
#include "support/ProviderTraits.h"
#include "support/TencentKeys.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vantorel {

struct RunState {
    // --- the run --------------------------------------------------------
    int providerCode = 0;     // 1 Gaode .. 7 Tianditu; 0 before the first run
    ProviderTraits traits;    // the row of providerCode in the provider table
    QString dataSourceLabel;  // stored with each record
    std::uint32_t pageLoadTick = 0;
    QStringList titleExcludeWords;
    QStringList addressExcludeWords;
    // Raised at every run start and stop; workers carry the generation they
    // were started in, and their records are dropped once it has moved on.
    std::uint64_t runGeneration = 0;
    // Raised whenever a task becomes current; a worker's late answer about
    // an older task (the Tencent total) is recognised by it.
    std::uint64_t taskSerial = 0;
    // The task whose listings are being handed to intake right now (a
    // worker's task may have ended already); 0 means the current task.
    std::uint64_t deliveringSerial = 0;
    // The secondary lane's task in the run report; its serials count from
    // kSecondLaneSerials so that they never meet the main lane's.
    std::uint64_t form9TaskSerial = 0;
    std::uint64_t form9TaskCount = 0;
    static constexpr std::uint64_t kSecondLaneSerials = std::uint64_t(1) << 62;
    // What happened to every task of the run (the run report).
    TaskLedger ledger;

    // --- step protocol, main lane ---------------------------------------
    int currentStep = -2;
    QString currentCity;
    QString currentDistrict;
    QString currentKeyword;
    QString lastRowTitle;
    QString prevRowTitle;
    int stepDeadDetect = 0;
    int stepStallCount = 0;
    // The page has said how the current task ends (no results, or an element
    // a step needs is missing): the next stall check ends the task at once
    // instead of waiting for the watchdog. Cleared when a task becomes current.
    bool pageEndedTask = false;
    // The status of the page's latest refusal (app.reportRefused), for the
    // provider to judge; the provider clears it.
    QString pageRefusal;
    // Ticks the stall detector found the lane waiting for its page or
    // service since the last new row title (engine/StallWait.h).
    int stepWaitTicks = 0;
    QString stepWaitTitle;

    // --- secondary lane (360, Sogou) ------------------------------------
    int form9Step = -2;
    QString form9City;
    QString form9District;
    QString form9Keyword;
    QString form9LastTitle;
    QString form9PrevTitle;
    int form9DeadCounter = 0;
    int form9IdleCounter = 0;
    bool form9PageEndedTask = false;  // pageEndedTask of the secondary lane
    int form9WaitTicks = 0;
    QString form9WaitTitle;

    // --- how the run went, for "slowed" notes ---------------------------
    qint64 ticks = 0;        // ticks of the run
    qint64 lateTicks = 0;    // ticks that came more than a tick late
    qint64 waitedTicks = 0;  // ticks that found the page or service owing an answer

    // --- filled by the page bridge --------------------------------------
    QStringList searchAreaList;   // Gaode business areas reported by the page
    QStringList capturedUrlList;  // at most one captured Baidu search request

    // --- providers' own per-run values ----------------------------------
    // Gaode: the host page this run loads when it is not the installed one
    // (a copy with the key from the settings filled in); empty otherwise.
    QString hostPageUrl;
    int pageIndex = 0;      // Gaode
    int tianPageIndex = 0;  // Tianditu
    // Listings the Tianditu service has delivered in this run, kept or not:
    // its stall detector watches this, so filters never end a task.
    qint64 tianReceived = 0;
    qint64 tianWatchReceived = 0;
    int qqTotalCount = 0;   // Tencent
    int qqPageIndex = 0;    // Tencent
    // Tencent: pages of the current task answered so far (bit p for page
    // p), and each key's figures for the run report.
    int qqDonePages = 0;
    QList<KeyFigure> keyFigures;
    // Tencent: where an interrupted task stood (its task string, total and
    // answered pages), set before a resumed run starts; the task takes it up
    // when it becomes current, so no page is asked twice. Not reset at start.
    QString qqResumeTask;
    int qqResumeTotal = 0;
    int qqResumeDone = 0;
    QString areaCity;       // Gaode area mode
    QString areaLng;
    QString areaLat;
    int watchStep = 0;       // Gaode/Tianditu stall detectors
    QString watchCountText;  // not reset at run start
    QString watchRowTitle;   // Gaode: lastRowTitle at the previous tick
    // Gaode: the task the search areas belong to (taskSerial); the list is
    // emptied when another task has become current.
    std::uint64_t areaTaskSerial = 0;
    // Tuba: the task (its taskSerial) whose search page has been loaded; a
    // task whose page is not loaded yet gets it on the next tick.
    std::uint64_t tubaPageTask = 0;

    // The per-run reset done at every start: exclusion words, search areas,
    // current district, watchdog counters and providers' per-run values.
    void clearOrInit();
};

} // namespace vantorel
