/*
 * Handles the secondary browser's page calls and load ends against the shared run state. Step
 * reports set the lane's own step. Missing-element, no-results and count calls go to the ledger
 * under the lane's task serial. Data rows go to intake with the lane's city and keyword. The
 * constructor wires both handlers to the browser's signals.
 */
#include "engine/SecondaryLane.h"

#include "browser/Browser.h"
#include "engine/PageApi.h"
#include "engine/PageLibrary.h"
#include "engine/RunState.h"
#include "engine/StepText.h"
#include "results/RecordSink.h"
#include "results/Listing.h"

#include <QScopeGuard>

namespace vantorel {

SecondaryLane::SecondaryLane(Browser& browser, RunState& state, RecordSink& sink, QObject* parent)
    : QObject(parent), browser_(browser), state_(state), sink_(sink) {
    connect(&browser_, &Browser::processMessage, this, [this](const QString& name, const QStringList& args) {
        Chromium1ProcessMessageReceived(name, args);
    });
    connect(&browser_, &Browser::loadEnd, this,
            [this](const QString& frameId, bool) { Chromium1LoadEnd(frameId); });
}

bool SecondaryLane::Chromium1ProcessMessageReceived(const QString& name, const QStringList& args) {
    try {
        if (name == QLatin1String("updateStep")) {
            // While the lane's new page loads (step -2), step reports are swallowed as handled and
            // the step stays -2.
            if (state_.form9Step == -2)
                return true;
            // The text is taken as sent: blanks make it "not an integer".
            const auto step = parseStepNumber(args.value(0));
            // When no number comes back, the step is left unchanged and the call reports
            // unhandled.
            if (!step)
                return false;
            state_.form9Step = *step;
            return true;
        }
        if (name == QLatin1String(page_api::kReportMissing) || name == QLatin1String(page_api::kReportNoResults) ||
            name == QLatin1String(page_api::kCountRequest)) {
            // These reports are dropped while the page loads or before any lane task exists
            // (serial 0).
            if (state_.form9Step == -2 || state_.form9TaskSerial == 0)
                return false;
            if (name == QLatin1String(page_api::kCountRequest)) {
                state_.ledger.requestMade(state_.form9TaskSerial);
                return true;
            }
            if (name == QLatin1String(page_api::kReportMissing))
                state_.ledger.pageChanged(state_.form9TaskSerial,
                                          page_api::missingElementDetail(args.value(0), args.value(1)));
            else
                state_.ledger.noResults(state_.form9TaskSerial, args.value(0));
            // The lane's next stall check then ends the task at once.
            state_.form9PageEndedTask = true;
            return true;
        }
        if (name == QLatin1String("setDataRow")) {
            state_.form9LastTitle = args.value(0);
            state_.ledger.answered(state_.form9TaskSerial, 1);
            // Intake's count changes now are the lane's task's.
            state_.deliveringSerial = state_.form9TaskSerial;
            // The guard puts deliveringSerial back to 0 even when intake throws, so later
            // main-lane deliveries are not counted to this lane's task.
            const auto restore = qScopeGuard([this] { state_.deliveringSerial = 0; });
            // Argument 3 is passed last, after 4 and 5, and the keyword gets a trailing space.
            sink_.addRowToTable(args.value(0), args.value(1), args.value(2), state_.form9City,
                                state_.form9Keyword + QLatin1Char(' '), args.value(4), args.value(5),
                                args.value(3));
            return false;
        }
    } catch (...) {
        return false;
    }
    return false;
}

void SecondaryLane::Chromium1LoadEnd(const QString& frameId) {
    // Every finished load raises the main lane's step by one while it is below 1, e.g. -2 becomes
    // -1.
    if (state_.currentStep < 1)
        ++state_.currentStep;
    const LoadEndInjection injection = state_.traits.loadEnd;
    try {
        if (injection == LoadEndInjection::KeepPageDollar)
            browser_.runScriptInFrame(frameId, QStringLiteral("aaa=$;"));
        if (injection == LoadEndInjection::LibraryInMainFrame)
            browser_.runScript(loadPageLibrary());
        // The library goes into the loading frame in every mode, after the page's $ is kept or a
        // main-frame copy is injected.
        browser_.runScriptInFrame(frameId, loadPageLibrary());
    } catch (const PageLibraryError& e) {
        emit libraryError(QString::fromStdString(e.what()));
        return;
    }
    browser_.runScriptInFrame(
        frameId, QStringLiteral("window.alert = function(msn){};window.Alert = function(msn){}"));
}

} // namespace vantorel
