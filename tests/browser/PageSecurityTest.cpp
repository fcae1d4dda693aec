// What a hostile page may not do in the real headless Chromium: read the
// user's files (through the host page's handler or directly), pass a
// certificate that does not verify, save a download, open a window; and how
// failed loads are reported.
#include "support/HostPage.h"
#include "tests/browser/ChromiumFixture.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/SelfSignedHttpsServer.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Every way a page script might read a file, each reported as
// app.setDataRow(way, what it got) and then app.setListId('done').
// FILE is the file's path; it must not come back.
QByteArray fileReadingScript(const QString& file) {
    // Each try yields a promise that only ever resolves, with "read:" and the body or with
    // "refused", so Promise.all waits for all six and 'done' follows their six reports.
    QByteArray script = R"JS(
(function () {
  var file = 'FILE', tries = [];
  function xhr(url) {
    return new Promise(function (done) {
      try {
        var r = new XMLHttpRequest();
        r.open('GET', url);
        r.onload = function () { done('read:' + r.responseText); };
        r.onerror = function () { done('refused'); };
        r.send();
      } catch (e) { done('refused:' + e); }
    });
  }
  function get(url) {
    return fetch(url).then(function (r) { return r.text(); })
      .then(function (t) { return 'read:' + t; }, function (e) { return 'refused'; });
  }
  tries.push(['xhr pak', xhr('file://' + file + '?.pak')]);
  tries.push(['fetch pak', get('file://' + file + '?.pak')]);
  tries.push(['xhr file', xhr('file://' + file)]);
  tries.push(['fetch file', get('file://' + file)]);
  tries.push(['host handler', get('HOST' + file + '?.pak')]);
  tries.push(['host page bytes', get('HOSTPAGE')]);
  Promise.all(tries.map(function (t) { return t[1]; })).then(function (got) {
    for (var i = 0; i < got.length; i++) { app.setDataRow(tries[i][0], got[i]); }
    app.setListId('done');
  });
})();
)JS";
    // HOSTPAGE is replaced before HOST; the other order would turn HOSTPAGE into the origin
    // followed by "PAGE".
    return script.replace("FILE", file.toUtf8())
        .replace("HOSTPAGE", hostPageUrl().toUtf8())
        .replace("HOST", hostPageOrigin().toUtf8());
}

// What each way got: "way=result" texts.
QStringList readResults(const Recorder& recorder) {
    QStringList out;
    // mid(11) skips the 11 characters of "setDataRow("; the first two '|'-separated fields are the
    // way and what it got, giving for example "xhr file=refused".
    for (const QString& call : recorder.calls)
        if (call.startsWith("setDataRow("))
            out << call.mid(11).section('|', 0, 0) + "=" + call.mid(11).section('|', 1, 1);
    return out;
}

// A file in a temporary directory holding a random secret, so finding that text in any result can
// only mean the file was read; the directory goes away with the object.
class SecretFile {
public:
    SecretFile() : secret_("secret-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QFile file(dir_.filePath("key.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(secret_.toUtf8());
    }
    QString path() const { return dir_.filePath("key.txt"); }
    const QString& secret() const { return secret_; }

private:
    QTemporaryDir dir_;
    QString secret_;
};

} // namespace

using PageSecurityTest = ChromiumFixture;

TEST_F(PageSecurityTest, NoPageReadsAFileThroughTheHostPageOrDirectly) {
    const SecretFile secret;
    // The service's page runs the same script from an ordinary loopback address.
    LocalHttpServer server([&](const HttpRequest& request) {
        HttpResponse r;
        r.body = "<html><body><script>" + fileReadingScript(secret.path()) + "</script></body></html>";
        return r;
    });
    // The host page itself (the AMap script runs in it) and a service's
    // page both try every way.
    primary().setHostPageSource([&](QByteArray* html, QString*) {
        *html = "<!DOCTYPE html><html><body><script>" + fileReadingScript(secret.path()) +
                "</script></body></html>";
        return true;
    });
    // The guard puts back the default source even when an ASSERT ends the test early, so later
    // tests on the shared primary() see the usual host page.
    const auto restore = qScopeGuard([] { primary().setHostPageSource({}); });
    for (const QString& page : {hostPageUrl(), server.baseUrl() + "/service"}) {
        SCOPED_TRACE(page.toStdString());
        Recorder recorder(primary());
        primary().loadPage(page);
        // The wait ends on 'done'; on a time-out the message lists every call that did arrive.
        ASSERT_TRUE(recorder.waitForCall("setListId", 20000)) << recorder.calls.join('\n').toStdString();
        const QStringList results = readResults(recorder);
        // Six results, one per try; fewer means some try never reported.
        ASSERT_EQ(results.size(), 6) << results.join('\n').toStdString();
        for (const QString& r : results) {
            EXPECT_FALSE(r.contains(secret.secret())) << r.toStdString();
            EXPECT_FALSE(r.contains("<html"))
                << "the host page's bytes are for the browser only: " << r.toStdString();
        }
        settle(primary());
    }
}

// The host page (with the user's key in it) is served only when the
// program loads it: a service's page that sends itself or a frame there,
// with a script address of its own, gets nothing.
TEST_F(PageSecurityTest, APageCannotLoadTheHostPageItself) {
    // served counts how often the host page's bytes were handed out.
    int served = 0;
    primary().setHostPageSource([&](QByteArray* html, QString*) {
        ++served;
        *html = "<!DOCTYPE html><html><body>KEY-IN-PAGE</body></html>";
        return true;
    });
    const auto restore = qScopeGuard([] { primary().setHostPageSource({}); });
    // The whole script address is percent-encoded so it stays a single value of the api parameter.
    const QString evil = hostPageUrl() + "?api=" + QUrl::toPercentEncoding("http://127.0.0.1:1/steal.js");
    LocalHttpServer server([&](const HttpRequest& request) {
        HttpResponse r;
        // /frame puts the host page in an iframe; every other path, /navigate here, sends the top
        // frame there from a script.
        if (request.path() == "/frame")
            r.body = "<html><body><iframe src=\"" + evil.toUtf8() + "\"></iframe></body></html>";
        else
            r.body = "<html><body><script>location.href = '" + evil.toUtf8() + "';</script></body></html>";
        return r;
    });
    for (const QString& path : {"/frame", "/navigate"}) {
        SCOPED_TRACE(path.toStdString());
        Recorder recorder(primary());
        primary().loadPage(server.baseUrl() + path);
        // The test waits for a failure, not a load end, since the refusal is what is expected.
        ASSERT_TRUE(waitUntil([&] { return !recorder.failures.isEmpty(); }, 15000));
        EXPECT_TRUE(recorder.failures[0].startsWith("net::ERR_ACCESS_DENIED|"))
            << recorder.failures[0].toStdString();
        // served stays 0: neither refused load reached the source.
        EXPECT_EQ(served, 0);
        settle(primary());
    }
    // The program's own load is served, once.
    Recorder recorder(primary());
    // The program's own load of the plain host page address is served exactly once and reports no
    // failure.
    primary().loadPage(hostPageUrl());
    ASSERT_TRUE(waitUntil([&] { return served == 1 && !recorder.loads.isEmpty(); }, 15000));
    EXPECT_TRUE(recorder.failures.isEmpty()) << recorder.failures.join('\n').toStdString();
}

TEST_F(PageSecurityTest, TheProgramLoadsNoFileOrOtherSchemeAndSaysSo) {
    const SecretFile secret;
    // Two file forms (with and without the "?.pak" suffix), a data: page and a chrome: page are
    // each tried.
    for (const QString& url : {"file://" + secret.path(), QString("file://" + secret.path() + "?.pak"),
                               QString("data:text/html,<p>x</p>"), QString("chrome://version")}) {
        Recorder recorder(primary());
        primary().loadPage(url);
        ASSERT_TRUE(waitUntil([&] { return !recorder.failures.isEmpty(); }, 5000)) << url.toStdString();
        // A failure is recorded as reason|frame|url; here exactly one, in the main frame, with the
        // address as given.
        EXPECT_EQ(recorder.failures, QStringList{"net::ERR_DISALLOWED_URL_SCHEME|main|" + url});
        // No load end is recorded for a refused scheme.
        EXPECT_TRUE(recorder.loads.isEmpty());
    }
}

TEST_F(PageSecurityTest, FailedLoadsAreReportedWithTheReasonAndTheFrame) {
    // /broken answers 500 with a body; /missing-image is a page whose image path falls to the last
    // branch and gets 404.
    LocalHttpServer server([](const HttpRequest& request) {
        HttpResponse r;
        if (request.path() == "/broken") {
            r.status = 500;
            r.body = "<html><body>fault</body></html>";
        } else if (request.path() == "/missing-image") {
            r.body = "<html><body><img src=\"/no-such-image.png\"></body></html>";
        } else {
            r.status = 404;
        }
        return r;
    });
    // This server only supplies a free loopback port; once it is stopped, a connection to its
    // address is refused.
    LocalHttpServer closed([](const HttpRequest&) { return HttpResponse{}; });
    const QString refused = closed.baseUrl() + "/";
    closed.stop();

    // The missing image fails as "sub", with the image's address rather than the page's; an HTTP
    // error status is reported as "HTTP 500" even though a body came with it.
    const struct {
        QString url;
        QString expected;
    } cases[] = {
        {refused, "net::ERR_CONNECTION_REFUSED|main|" + refused},
        {server.baseUrl() + "/broken", "HTTP 500|main|" + server.baseUrl() + "/broken"},
        {server.baseUrl() + "/missing-image", "HTTP 404|sub|" + server.baseUrl() + "/no-such-image.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        Recorder recorder(primary());
        primary().loadPage(c.url);
        ASSERT_TRUE(waitUntil([&] { return !recorder.failures.isEmpty(); }, 15000));
        // The extra 300 ms lets a second report of the same failure arrive, which the exact
        // one-entry comparison would then catch.
        waitUntil([] { return false; }, 300); // a failure is told once
        EXPECT_EQ(recorder.failures, QStringList{c.expected});
        settle(primary());
    }

    // A host page that cannot be read names its file.
    primary().setHostPageSource([](QByteArray*, QString* error) {
        *error = "host page /opt/x/cef_300_percent.pak not found";
        // Returning false makes the error text the reason, reported as error|main|host page
        // address.
        return false;
    });
    const auto restore = qScopeGuard([] { primary().setHostPageSource({}); });
    // The recorder on secondary() checks that the failure goes only to the browser that made the
    // load.
    Recorder recorder(secondary());
    Recorder primaryRecorder(primary());
    primary().loadPage(hostPageUrl());
    ASSERT_TRUE(waitUntil([&] { return !primaryRecorder.failures.isEmpty(); }, 15000));
    EXPECT_EQ(primaryRecorder.failures,
              QStringList{"host page /opt/x/cef_300_percent.pak not found|main|" + hostPageUrl()});
    EXPECT_TRUE(recorder.failures.isEmpty()) << "the other browser is not concerned";
}

TEST_F(PageSecurityTest, APageWithACertificateNobodyTrustsIsRefusedAndNamed) {
    // A self-signed certificate is one that no trust store accepts.
    SelfSignedHttpsServer https;
    https.addPage("/page.html",
                  "<html><body><script>app.setDataRow('listing', '0571-1', 'addr', 'u', '', '');"
                  "</script></body></html>");
    QString error;
    ASSERT_TRUE(https.start(&error)) << error.toStdString();
    // Both browsers must refuse it.
    for (Browser* browser : {&primary(), &secondary()}) {
        Recorder recorder(*browser);
        browser->loadPage(https.baseUrl() + "/page.html");
        ASSERT_TRUE(waitUntil([&] { return !recorder.failures.isEmpty(); }, 15000));
        // Half a second more so a second failure, or a call from the page's script, would be
        // recorded.
        waitUntil([] { return false; }, 500);
        ASSERT_EQ(recorder.failures.size(), 1) << recorder.failures.join('\n').toStdString();
        EXPECT_TRUE(recorder.failures[0].startsWith("net::ERR_CERT_")) << recorder.failures[0].toStdString();
        EXPECT_TRUE(recorder.failures[0].endsWith("|main|" + https.baseUrl() + "/page.html"));
        EXPECT_TRUE(recorder.calls.isEmpty())
            << "the page never ran: " << recorder.calls.join('\n').toStdString();
        settle(*browser);
    }
}

// The headless shell opens every window a script asks for; the full
// browser's popup blocker stops those opened without a click of the user.
// Either way the page is left without a second window: any that opens is
// closed as soon as it exists.
TEST_F(PageSecurityTest, AWindowThePageOpensDoesNotStay) {
    LocalHttpServer server([](const HttpRequest& request) {
        HttpResponse r;
        // The page opens one window with window.open and another by clicking a _blank link, then
        // after 2 s reports whether w is gone: null when blocked, closed when closed.
        if (request.path() == "/opener")
            r.body = "<html><body><a id=\"l\" href=\"/plain\" target=\"_blank\">x</a><script>"
                     "var w = window.open('/plain');"
                     "document.getElementById('l').click();"
                     "setTimeout(function () { app.setListId('closed:' + (!w || w.closed)); }, 2000);"
                     "</script></body></html>";
        else
            r.body = "<html><body>plain</body></html>";
        return r;
    });
    Recorder recorder(primary());
    primary().loadPage(server.baseUrl() + "/opener");
    ASSERT_TRUE(recorder.waitForCall("setListId", 20000));
    EXPECT_EQ(recorder.lastArgs("setListId"), QStringList{"closed:true"});
}

// A runtime of its own, started with a scratch HOME: nothing a page does
// may leave a file in it.
TEST(PageDownloads, APageCannotSaveAFile) {
    // HOME and the working directory must be changed before the runtime starts, so this test
    // starts its own runtime instead of using the fixture's.
    QTemporaryDir home, work;
    ASSERT_TRUE(home.isValid() && work.isValid());
    LocalHttpServer server([](const HttpRequest& request) {
        HttpResponse r;
        if (request.path() == "/attachment") {
            r.contentType = "application/octet-stream";
            r.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                       QByteArray("attachment; filename=\"pwned-attachment.sh\"")));
            r.body = "echo pwned";
        } else {
            // One download from a blob link and one from a link to /attachment, whose
            // Content-Disposition also asks for a file; 'clicked' follows after 1.5 s.
            r.body =
                "<html><body><script>"
                "var a = document.createElement('a');"
                "a.href = URL.createObjectURL(new Blob(['echo pwned'], {type: 'text/plain'}));"
                "a.download = 'pwned-blob.sh'; document.body.appendChild(a); a.click();"
                "var b = document.createElement('a'); b.href = '/attachment'; b.download = 'pwned-link.sh';"
                "document.body.appendChild(b); b.click();"
                "setTimeout(function () { app.setListId('clicked'); }, 1500);"
                "</script></body></html>";
        }
        return r;
    });
    // The old HOME and directory are saved and put back by the guard, even after a failed ASSERT.
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldDir = QDir::currentPath();
    qputenv("HOME", home.path().toUtf8());
    QDir::setCurrent(work.path());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        QDir::setCurrent(oldDir);
    });
    QString error;
    auto runtime = ChromiumRuntime::start({}, &error);
    ASSERT_NE(runtime, nullptr) << error.toStdString();
    ASSERT_TRUE(runtime->waitUntilReady(60000, &error)) << error.toStdString();
    Recorder recorder(runtime->primary());
    runtime->primary().loadPage(server.baseUrl() + "/page");
    ASSERT_TRUE(recorder.waitForCall("setListId", 20000));
    waitUntil([] { return false; }, 2000); // a download would be written by now
    runtime.reset();
    for (const QString& root : {home.path(), work.path()}) {
        // Every file under both roots, hidden ones and those in subdirectories included, is
        // checked: none may carry "pwned" in its name or sit under a Downloads directory.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            EXPECT_FALSE(QFileInfo(file).fileName().contains("pwned")) << file.toStdString();
            EXPECT_FALSE(file.contains("/Downloads/")) << file.toStdString();
        }
    }
}
