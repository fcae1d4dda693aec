// A provider context for step-machine tests: a real store in a scratch
// directory, a real step protocol, and recorders for everything the step
// protocol and providers do to the outside (browser page loads, pauses,
// status texts, the stop action, accepted records).
#pragma once

#include "browser/StepProtocol.h"
#include "providers/ProviderContext.h"
#include "tasks/DBconn.h"

#include <QStringList>
#include <QTemporaryDir>

namespace vantorel::test {

struct RecordingHooks : CompletionHooks {
    QStringList events;  // "blank", "pause 100", "load", "bound", "stop"
    QString status;
    RunState* state = nullptr;
    bool stopped = false;
    void blankPrimary() override { events << "blank"; }
    void loadStartPage() override { events << "load"; }
    void pause(int ms) override { events << QStringLiteral("pause %1").arg(ms); }
    void clearDataIftoomany() override { events << "bound"; }
    void setRunStatus(const QString& text) override { status = text; }
    void stopRun() override {
        events << "stop";
        stopped = true;
    }
};

struct RecordedRow {
    QString title, phone, address, zone, industry, x, y, url;
};

class StepHarness : public ProviderContext, public RecordSink {
public:
    StepHarness() : store(dir.filePath("qmr.db")), protocol(run, store, hooks) {
        store.initDB();
        hooks.state = &run;
    }

    // Queues tasks and makes the first one current, as the start action does.
    void startRun(int providerCode, const QStringList& tasks) {
        run.providerCode = providerCode;
        run.currentStep = -2;
        store.clearKeyword();
        store.addKeyword(providerCode, tasks.mid(1));
        protocol.makeCurrent(tasks.first());
        active = true;
    }

    // RecordSink: every record is accepted unless its title was seen before.
    void addRowToTable(const QString& title, const QString& pMobile, const QString& address, const QString& zone,
                       const QString& industry, const QString& X, const QString& Y, const QString& url) override {
        rows.append({title, pMobile, address, zone, industry, X, Y, url});
        if (!seen.contains(title)) {
            seen << title;
            ++accepted;
        }
    }

    RunState& state() override { return run; }
    StepProtocol& steps() override { return protocol; }
    RecordSink& intake() override { return *this; }
    QString countLabelText() const override { return QString::number(accepted); }
    bool runActive() const override { return active && !hooks.stopped; }
    Browser* primaryBrowser() override { return nullptr; }
    Browser* secondaryBrowser() override { return nullptr; }
    QString tencentKey() const override { return key; }

    QTemporaryDir dir;
    RunState run;
    DBconn store;
    RecordingHooks hooks;
    StepProtocol protocol;
    QList<RecordedRow> rows;
    QStringList seen;
    int accepted = 0;
    bool active = false;
    QString key = QStringLiteral("ABCDE-FGHIJ-KLMNO");
};

} // namespace vantorel::test
