// A provider context for step-machine tests: a real store in a scratch
// directory, a real step protocol, two fake page browsers wired to the real
// page bridge and secondary lane, and recorders for everything the step
// protocol and providers do to the outside (page loads, pauses, status
// texts, the stop action, accepted records).
//
// A page-driven provider is tested by ticking it and playing the page:
// primary.finishLoad(), primary.call("updateStep", {"3"}), primary.respond(url)
// reach the run state exactly as a real page's would.
#pragma once

#include "engine/PageBridge.h"
#include "engine/SecondaryLane.h"
#include "engine/StepProtocol.h"
#include "providers/ProviderContext.h"
#include "providers/ProviderTable.h"
#include "support/ProviderTraits.h"
#include "tasks/DBconn.h"
#include "tests/browser/FakeBrowser.h"

#include <QStringList>
#include <functional>
#include <QTemporaryDir>

namespace vantorel::test {

struct RecordingHooks : CompletionHooks {
    QStringList events;  // "blank", "pause 100", "load", "bound", "stop"
    QString status;
    FakeBrowser* primary = nullptr;
    QString startPage;
    bool stopped = false;
    void blankPrimary() override {
        events << "blank";
        if (primary)
            primary->blankPage();
    }
    void loadStartPage() override {
        events << "load";
        if (primary && !startPage.isEmpty())
            primary->loadPage(startPage);
    }
    void pause(int ms) override { events << QStringLiteral("pause %1").arg(ms); }
    void clearDataIftoomany() override { events << "bound"; }
    void setRunStatus(const QString& text) override { status = text; }
    void stopRun() override {
        events << "stop";
        stopped = true;
    }
    bool mainLaneWaiting() override { return primary && primary->pageWaiting(); }
};

struct RecordedRow {
    QString title, phone, address, zone, industry, x, y, url;
};

class StepHarness : public ProviderContext, public RecordSink {
public:
    StepHarness()
        : store(dir.filePath("qmr.db")), protocol(run, store, hooks), bridge(run, *this),
          lane(secondary, run, *this) {
        store.initDB();
        hooks.primary = &primary;
        bridge.attach(primary);
    }

    // Queues tasks and makes the first one current, as the start action does:
    // the provider's row of the table, step -2, the queue.
    void startRun(int providerCode, const QStringList& tasks) {
        run.providerCode = providerCode;
        run.traits = providerTraits(providerCode);
        run.dataSourceLabel = run.traits.label;
        hooks.startPage = startPageUrl(run.traits);
        run.currentStep = -2;
        run.form9Step = -2;
        ++run.runGeneration;
        store.clearKeyword();
        store.addKeyword(providerCode, tasks.mid(1));
        protocol.makeCurrent(tasks.first());
        active = true;
    }

    // RecordSink: every record is accepted unless its title was seen before.
    void accept(const Listing& l) override {
        rows.append({l.title, l.phone, l.address, l.city, l.industry, l.x, l.y, l.url});
        if (!seen.contains(l.title)) {
            seen << l.title;
            ++accepted;
        }
        // A test may act at a chosen record, inside the hand-over (where a
        // worker waits), instead of racing the worker from outside.
        if (afterRow)
            afterRow();
    }

    RunState& state() override { return run; }
    StepProtocol& steps() override { return protocol; }
    RecordSink& intake() override { return *this; }
    QString countLabelText() const override { return QString::number(accepted); }
    bool runActive() const override { return active && !hooks.stopped; }
    Browser* primaryBrowser() override { return &primary; }
    Browser* secondaryBrowser() override { return &secondary; }
    QString tencentKey() const override { return key; }
    int pagesInFlight() const override { return inFlight; }
    void setRunStatus(const QString& text) override { hooks.status = text; }
    void stopRunEarly(const EarlyStop& reason) override { earlyStops.append(reason); }
    QList<EarlyStop> earlyStops;

    QTemporaryDir dir;
    RunState run;
    DBconn store;
    RecordingHooks hooks;
    StepProtocol protocol;
    FakeBrowser primary, secondary;
    PageBridge bridge;
    SecondaryLane lane;
    QList<RecordedRow> rows;
    QStringList seen;
    int accepted = 0;
    bool active = false;
    int inFlight = 0;
    std::function<void()> afterRow;
    QString key = QStringLiteral("ABCDE-FGHIJ-KLMNO");
};

} // namespace vantorel::test
