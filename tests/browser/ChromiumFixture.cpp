/*
 * Starts one ChromiumRuntime for the test suite and keeps it in a static pointer, so every test
 * shares the same primary and secondary browsers instead of paying the slow start each time. SetUp
 * blanks both browsers before each test, so events from an earlier test's page cannot reach the
 * next one. Recorder connects to one browser's signals and turns page calls, load ends, responses
 * and failed loads into lists. The tests read those lists and wait on them.
 */
#include "tests/browser/ChromiumFixture.h"

#include "tests/common/TestSupport.h"

namespace vantorel::test {

std::unique_ptr<ChromiumRuntime> ChromiumFixture::runtime_;

void ChromiumFixture::SetUpTestSuite() {
    // If a runtime already exists it is kept and no second Chromium is started.
    if (runtime_)
        return;
    QString error;
    ChromiumRuntime::Options options;
    runtime_ = ChromiumRuntime::start(options, &error);
    if (!runtime_ || !runtime_->waitUntilReady(60000, &error)) {
        // The pointer is cleared on failure so that SetUp's ASSERT_NE fails each test at once
        // rather than using a runtime that never became ready.
        runtime_.reset();
        FAIL() << "Chromium did not start: " << error.toStdString();
    }
}

void ChromiumFixture::TearDownTestSuite() {
    runtime_.reset();
}

void ChromiumFixture::SetUp() {
    ASSERT_NE(runtime_, nullptr);
    settle(primary());
    settle(secondary());
}

void ChromiumFixture::TearDown() {}

void ChromiumFixture::settle(Browser& browser) {
    bool ended = false;
    auto c = QObject::connect(&browser, &Browser::loadEnd,
                              [&](const QString&, bool main) { ended = ended || main; });
    browser.blankPage();
    waitUntil([&] { return ended; }, 10000);
    // The lambda holds the local flag by reference, so it must be disconnected before this
    // function returns.
    QObject::disconnect(c);
    // Let any straggling event of the old page drain.
    waitUntil([] { return false; }, 100);
}

Recorder::Recorder(Browser& browser) {
    connect(&browser, &Browser::processMessage, this, [this](const QString& name, const QStringList& args) {
        calls << name + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
        // raw_ keeps the arguments unjoined, so lastArgs can return them exactly even when an
        // argument itself contains '|'.
        raw_.append({name, args});
    });
    connect(&browser, &Browser::loadEnd, this, [this](const QString& frame, bool main) {
        loads.append({frame, main});
    });
    connect(&browser, &Browser::resourceResponse, this, [this](const QString& url) { responses << url; });
    connect(&browser, &Browser::loadFailed, this, [this](const QString& url, const QString& reason, bool main) {
        failures << reason + (main ? QStringLiteral("|main|") : QStringLiteral("|sub|")) + url;
    });
}

QStringList Recorder::lastArgs(const QString& name) const {
    // The list is scanned from its end, so the newest call of that name wins.
    for (auto it = raw_.crbegin(); it != raw_.crend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

bool Recorder::waitForCall(const QString& name, int timeoutMs) const {
    // This polls raw_, so a call recorded before waitForCall was entered counts as well.
    return waitUntil(
        [&] {
            for (const auto& call : raw_)
                if (call.first == name)
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace vantorel::test
