/*
 * Turns the primary browser's page messages into changes of the shared RunState and the record
 * sink, and handles its load-end and resource events. attach must be called once for the browser
 * so that these handlers receive anything. Most of the page messages on the current task are
 * skipped while currentStep is -2. Each handled report goes to the ledger under taskSerial. The
 * three end-of-task reports also set pageEndedTask.
 */
#include "engine/PageBridge.h"

#include "browser/Browser.h"
#include "engine/PageApi.h"
#include "engine/PageLibrary.h"
#include "engine/RunState.h"
#include "engine/StepText.h"
#include "results/RecordSink.h"
#include "support/Endpoints.h"
#include "support/Text.h"

#include <stdexcept>

namespace vantorel {

namespace {
// A step that is not a number is a fault of the call, dropped by the catch.
int stepOrThrow(const QString& text) {
    // For example, a step text of "abc" makes this throw. The throw leaves the message handler,
    // whose catch returns false with currentStep unchanged.
    const auto value = parseStepNumber(text);
    if (!value)
        throw std::invalid_argument("not an integer");
    return *value;
}
} // namespace

PageBridge::PageBridge(RunState& state, RecordSink& sink, QObject* parent)
    : QObject(parent), state_(state), sink_(sink) {}

void PageBridge::attach(Browser& primary) {
    // The lambda captures this, and the connection context is this, so messages stop arriving once
    // the bridge is destroyed.
    connect(&primary, &Browser::processMessage, this, [this](const QString& name, const QStringList& args) {
        Chromium1ProcessMessageReceived(name, args);
    });
    connect(&primary, &Browser::loadEnd, this,
            [this, &primary](const QString& frameId, bool) { Chromium1LoadEnd(primary, frameId); });
    connect(&primary, &Browser::resourceResponse, this, &PageBridge::Chromium1ResourceResponse);
}

// Returns true when a message changed the state as asked. It returns false for an ignored,
// malformed or unknown message. setDataRow also returns false, even though it files a row.
bool PageBridge::Chromium1ProcessMessageReceived(const QString& name, const QStringList& args) {
    try {
        if (name == QLatin1String("updateStep")) {
            const QString s = trimWhite(args.value(0));
            if (s.isEmpty())
                return false;
            // While a new page is loading (step -2), every step update is dropped, including a
            // valid number.
            if (state_.currentStep != -2)
                state_.currentStep = stepOrThrow(s);
            return true;
        }
        if (name == QLatin1String("setListId")) {
            if (args.value(0).isEmpty())
                return false;
            // Any non-empty id list moves the run to step 5, except while the run is at step 22.
            if (state_.currentStep != 22)
                state_.currentStep = 5;
            return true;
        }
        if (name == QLatin1String("setDataRow")) {
            const QString title = args.value(0);
            state_.lastRowTitle = title;
            // Each row counts as one listing under the current task before it reaches the sink.
            // The sink gets the keyword with a trailing blank and the link last.
            state_.ledger.answered(state_.taskSerial, 1);
            sink_.addRowToTable(title, args.value(1), args.value(2), state_.currentCity,
                                state_.currentKeyword + QLatin1Char(' '), args.value(4), args.value(5),
                                args.value(3));
            return false;
        }
        if (name == QLatin1String("checkPageEnd")) {
            const QString text = args.value(0);
            if (text.isEmpty())
                return false;
            // A page whose text lacks the next-page label has no further pages. Adding 10 pushes
            // the watchdog counter toward ending the task.
            if (!text.contains(QStringLiteral("下一页")))
                state_.stepDeadDetect += 10;
            return true;
        }
        if (name == QLatin1String(page_api::kReportMissing)) {
            if (state_.currentStep == -2)
                return false;
            state_.ledger.pageChanged(state_.taskSerial, page_api::missingElementDetail(args.value(0), args.value(1)));
            // The page only marks the task. The lane's next stall check is what ends it.
            state_.pageEndedTask = true;
            return true;
        }
        if (name == QLatin1String(page_api::kReportNoResults)) {
            if (state_.currentStep == -2)
                return false;
            state_.ledger.noResults(state_.taskSerial, args.value(0));
            state_.pageEndedTask = true;
            return true;
        }
        if (name == QLatin1String(page_api::kReportRefused)) {
            if (state_.currentStep == -2)
                return false;
            state_.ledger.refused(state_.taskSerial, trimWhite(args.value(0) + QLatin1Char(' ') + args.value(1)));
            // Only the status part is kept here, for the provider to judge whether waiting can
            // heal it.
            state_.pageRefusal = args.value(0);
            state_.pageEndedTask = true;
            return true;
        }
        if (name == QLatin1String(page_api::kCountRequest)) {
            if (state_.currentStep == -2)
                return false;
            state_.ledger.requestMade(state_.taskSerial);
            return true;
        }
        if (name == QLatin1String("setSearchArea")) {
            // A business area without a longitude is skipped.
            if (args.value(3) == QLatin1String("NaN"))
                return false;
            const QChar at = QLatin1Char('@');
            state_.searchAreaList.append(args.value(0) + at + args.value(1) + at + args.value(2) + at +
                                         args.value(3) + at + args.value(4));
            return true;
        }
    } catch (...) {
        // Any exception from a handler, including a bad step, is swallowed here. The message is
        // treated as not handled.
        return false;
    }
    return false;
}

void PageBridge::Chromium1LoadEnd(Browser& browser, const QString& frameId) {
    // Each finished load brings a low step one nearer to 1. For example, -2 reaches 1 after three
    // loads and then stays there.
    if (state_.currentStep < 1)
        ++state_.currentStep;
    const LoadEndInjection injection = state_.traits.loadEnd;
    // The injection is chosen per provider by its traits. At most one of the two branches applies.
    if (injection == LoadEndInjection::LibraryInMainFrame) {
        try {
            browser.runScript(loadPageLibrary());
        } catch (const PageLibraryError& e) {
            emit libraryError(QString::fromStdString(e.what()));
            // When the library cannot be loaded, the error is signalled and nothing more is
            // injected for this load.
            return;
        }
    }
    if (injection == LoadEndInjection::KeepPageDollar)
        browser.runScriptInFrame(frameId, QStringLiteral("aaa=$;"));
}

void PageBridge::Chromium1ResourceResponse(const QString& url) {
    // Responses are looked at only from step 3 on, and only for providers whose traits capture the
    // search request.
    if (state_.currentStep < 3 || !state_.traits.capturesSearchRequest)
        return;
    const QString pattern = QStringLiteral("//") + Endpoints::hostOf(endpoints().baidu) +
                            QStringLiteral("/?newmap=1&reqflag=pcmap&biz=1&from=webmap&da_par=");
    if (!url.contains(pattern))
        return;
    // Only the two search query kinds are taken, and other requests to the same path are skipped.
    if (!url.contains(QStringLiteral("qt=con")) && !url.contains(QStringLiteral("qt=s&")))
        return;
    // Only the first matching address is kept. Later matches are dropped until something empties
    // the list.
    if (state_.capturedUrlList.isEmpty())
        state_.capturedUrlList.append(url);
}

} // namespace vantorel
