// A runtime that cannot start says why, quickly, and leaves nothing behind.
#include "browser/ChromiumRuntime.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vantorel;

TEST(ChromiumRuntimeStart, MissingProgramIsAClearError) {
    ChromiumRuntime::Options options;
    options.executable = "/nonexistent/chromium";
    QString error;
    EXPECT_EQ(ChromiumRuntime::start(options, &error), nullptr);
    EXPECT_EQ(error, "Chromium was not found at \"/nonexistent/chromium\"");

    qputenv("VANTOREL_CHROMIUM", "/nonexistent/from-env");
    EXPECT_EQ(ChromiumRuntime::start({}, &error), nullptr);
    qunsetenv("VANTOREL_CHROMIUM");
    EXPECT_TRUE(error.contains("/nonexistent/from-env"));
}

TEST(ChromiumRuntimeStart, AProgramThatEndsAtOnceFailsTheWaitWithoutHanging) {
    ChromiumRuntime::Options options;
    options.executable = "/bin/false";
    QString error;
    auto runtime = ChromiumRuntime::start(options, &error);
    ASSERT_NE(runtime, nullptr) << error.toStdString();
    EXPECT_FALSE(runtime->waitUntilReady(20000, &error));
    // The pipe closing ends the wait, not the time-out.
    EXPECT_EQ(error, "Chromium ended during start-up");
    EXPECT_FALSE(runtime->primary().browserReady());
}

// The headless shell is preferred when installed (install-deps installs it);
// an explicit choice always wins; only root goes without the sandbox.
TEST(ChromiumRuntimeStart, ThePreferredProgramAndTheSandbox) {
    qunsetenv("VANTOREL_CHROMIUM");
    QString note;
    const QString chosen = ChromiumRuntime::chooseExecutable({}, &note);
    if (QFileInfo::exists("/usr/lib/chromium/chromium-headless-shell")) {
        EXPECT_EQ(chosen, "/usr/lib/chromium/chromium-headless-shell");
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    } else {
        EXPECT_TRUE(note.contains("chromium-headless-shell")) << note.toStdString();
    }
    qputenv("VANTOREL_CHROMIUM", "/opt/other/chrome");
    EXPECT_EQ(ChromiumRuntime::chooseExecutable({}, &note), "/opt/other/chrome");
    qunsetenv("VANTOREL_CHROMIUM");

    EXPECT_FALSE(ChromiumRuntime::switches(false).contains("--no-sandbox"));
    EXPECT_FALSE(ChromiumRuntime::switches(false).contains("--no-zygote"));
    EXPECT_TRUE(ChromiumRuntime::switches(true).contains("--no-sandbox"));
}
