// A runtime that cannot start says why, quickly, and leaves nothing behind.
#include "browser/ChromiumRuntime.h"
#include "tests/common/TestSupport.h"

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
