#include "app/Assembly.h"

#include "app/BrowserHost.h"
#include "support/Messages.h"
#include "support/Sqlite.h"

#include <cstdio>

namespace vantorel {

Assembly::Assembly(BrowserHost& runtime, DBconn& store, RunInputs& inputs, RunView& view, ResultModel& model,
                   const QString& appDataDir, bool keepRecordsOnError, RecordIntake::Loading loading) {
    try {
        records_ = std::make_unique<RecordStore>(store.path());
        intake_ = std::make_unique<RecordIntake>(model, inputs, records_.get(), nullptr, loading);
        QObject::connect(intake_.get(), &RecordIntake::loadFailed, intake_.get(),
                         [](const QString& message) { showMessage(message); });
    } catch (const SqliteError& e) {
        if (!keepRecordsOnError)
            throw;
        showMessage(QString::fromUtf8(e.what()));
        records_.reset();
        intake_ = std::make_unique<RecordIntake>(model, inputs, nullptr);
    }
    control_ = std::make_unique<RunControl>(inputs, view, store, *intake_, &runtime.primary(), &runtime.secondary(),
                                            appDataDir);
    bridge_ = std::make_unique<PageBridge>(control_->runState(), *intake_);
    bridge_->attach(runtime.primary());
    lane_ = std::make_unique<SecondaryLane>(runtime.secondary(), control_->runState(), *intake_);

    // The library is part of the installation; when it cannot be read the
    // user is told which file is missing.
    const auto show = [](const QString& message) { showMessage(message); };
    QObject::connect(bridge_.get(), &PageBridge::libraryError, bridge_.get(), show);
    QObject::connect(lane_.get(), &SecondaryLane::libraryError, lane_.get(), show);
    RunControl* control = control_.get();
    QObject::connect(&runtime, &BrowserHost::failed, control,
                     [control](const QString& why) { control->browserLost(why); });
    // Chromium starts when a run of a page service starts, not before; the
    // secondary browser only for the services with two lanes.
    control_->setBrowserStarter([&runtime](const ProviderTraits& traits, QString* error) {
        const bool wasRunning = runtime.isRunning();
        const bool ok = runtime.ensureStarted(traits.endsWithSecondaryLane, kBrowserStartTimeoutMs, error);
        if (!wasRunning && !runtime.note().isEmpty())
            std::fprintf(stderr, "%s\n", runtime.note().toUtf8().constData());
        return ok;
    });
}

Assembly::~Assembly() = default;

} // namespace vantorel
