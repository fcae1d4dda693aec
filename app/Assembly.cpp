#include "app/Assembly.h"

#include "browser/ChromiumRuntime.h"
#include "support/Messages.h"
#include "support/Sqlite.h"

namespace vantorel {

Assembly::Assembly(ChromiumRuntime& runtime, DBconn& store, RunInputs& inputs, RunView& view, ResultModel& model,
                   const QString& appDataDir, bool keepRecordsOnError) {
    try {
        records_ = std::make_unique<RecordStore>(store.path());
        intake_ = std::make_unique<RecordIntake>(model, inputs, records_.get());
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
    QObject::connect(&runtime, &ChromiumRuntime::failed, control,
                     [control](const QString& why) { control->browserLost(why); });
}

Assembly::~Assembly() = default;

} // namespace vantorel
