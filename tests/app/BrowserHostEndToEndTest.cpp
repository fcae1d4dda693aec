// The browser host in real Chromium: nothing runs until a run asks for a
// browser; the secondary browser is added to a running Chromium when a
// two-lane run asks for it; a Chromium that died is replaced at the next
// request, and the program's two Browser objects keep working throughout.
#include "app/BrowserHost.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Loads the page into the browser and waits for its main frame's load end.
bool loads(Browser& browser, const QString& url) {
    QSignalSpy loadEnd(&browser, &Browser::loadEnd);
    browser.loadPage(url);
    return waitUntil(
        [&] {
            for (const QList<QVariant>& args : loadEnd)
                if (args.value(1).toBool())
                    return true;
            return false;
        },
        30000);
}

} // namespace

TEST(BrowserHost, StartsOnDemandAddsTheSecondBrowserAndReplacesADeadChromium) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = "<html><body><p>page</p></body></html>";
        return r;
    });
    QTemporaryDir dir;
    ChromiumRuntime::Options options;
    options.profileDir = dir.filePath("cache");
    BrowserHost host(options);

    // Nothing runs yet, and calls before the start do nothing.
    EXPECT_FALSE(host.isRunning());
    EXPECT_TRUE(host.primary().browserReady()) << "a page can be had on demand";
    host.primary().loadPage(server.baseUrl() + "/");
    EXPECT_TRUE(processesMentioning(options.profileDir).isEmpty());

    QString error;
    ASSERT_TRUE(host.ensureStarted(false, 60000, &error)) << error.toStdString();
    const qint64 first = host.processId();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(loads(host.primary(), server.baseUrl() + "/one"));

    // A two-lane run later: the same Chromium gets its second page.
    ASSERT_TRUE(host.ensureStarted(true, 60000, &error)) << error.toStdString();
    EXPECT_EQ(host.processId(), first);
    EXPECT_TRUE(loads(host.secondary(), server.baseUrl() + "/two"));

    // Chromium dies: the host says so, and the next request starts another.
    QSignalSpy failed(&host, &BrowserHost::failed);
    for (int pid : processesMentioning(options.profileDir))
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_FALSE(host.isRunning());
    ASSERT_TRUE(host.ensureStarted(true, 60000, &error)) << error.toStdString();
    EXPECT_NE(host.processId(), first);
    EXPECT_TRUE(loads(host.primary(), server.baseUrl() + "/three"));
    EXPECT_TRUE(loads(host.secondary(), server.baseUrl() + "/four"));
}
