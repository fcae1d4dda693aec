// One headless Chromium shared by every test of the binary (starting it is the
// slow part), with helpers to record what the browsers report.
#pragma once

#include "browser/Browser.h"
#include "browser/ChromiumRuntime.h"
#include "engine/PageBridge.h"
#include "engine/RunState.h"
#include "tests/browser/FakeBrowser.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vantorel::test {

class ChromiumFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static ChromiumRuntime& runtime() { return *runtime_; }
    static Browser& primary() { return runtime_->primary(); }
    static Browser& secondary() { return runtime_->secondary(); }

    // Loads about:blank and waits until its load has ended, so that no load
    // of an earlier test is still arriving.
    static void settle(Browser& browser);

private:
    static std::unique_ptr<ChromiumRuntime> runtime_;
};

// Everything one browser reports while it lives: page calls as
// "name(arg|arg)" texts, load-end frame ids, response URLs, failed loads as
// "reason|main or sub|url".
class Recorder : public QObject {
public:
    explicit Recorder(Browser& browser);
    QStringList calls;
    QList<QPair<QString, bool>> loads;
    QStringList responses;
    QStringList failures;
    // The arguments of the last call of that name; empty when none.
    QStringList lastArgs(const QString& name) const;
    bool waitForCall(const QString& name, int timeoutMs = 15000) const;

private:
    QList<QPair<QString, QStringList>> raw_;
};

// The primary browser wired as in the program: a page bridge on a run state
// and a recording intake, plus a recorder of everything the browser reports.
struct BridgedPrimary {
    explicit BridgedPrimary(Browser& primary) : bridge(state, sink), recorder(primary) { bridge.attach(primary); }
    RunState state;
    RecordingSink sink;
    PageBridge bridge;
    Recorder recorder;
};

} // namespace vantorel::test
