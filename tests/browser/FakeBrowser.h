// A Browser that records what is asked of it and lets a test play the page:
// finish a load, make an `app` call, answer a request. Events are delivered
// at once (direct connections), so a test reads their effect on the next line.
#pragma once

#include "browser/Browser.h"
#include "results/RecordSink.h"

#include <QStringList>
#include <stdexcept>

namespace vantorel::test {

class FakeBrowser : public Browser {
public:
    void loadPage(const QString& url) override { loads << url; }
    void blankPage() override { loads << QStringLiteral("about:blank"); }
    void runScript(const QString& script) override { scripts << QStringLiteral("main|") + script; }
    void runScriptInFrame(const QString& frameId, const QString& script) override {
        scripts << frameId + QLatin1Char('|') + script;
    }
    bool browserReady() const override { return ready; }
    bool pageLoading() const override { return loading; }
    bool pageWaiting() const override { return loading || waiting; }

    // The page's side.
    void finishLoad(const QString& frameId = QStringLiteral("main")) { emit loadEnd(frameId, frameId == "main"); }
    void call(const QString& name, const QStringList& args) { emit processMessage(name, args); }
    void respond(const QString& url) { emit resourceResponse(url); }
    void failLoad(const QString& url, const QString& reason, bool isMainFrame = true) {
        emit loadFailed(url, reason, isMainFrame);
    }

    // Scripts run in the main frame since the last clearScripts(), without
    // the "main|" prefix.
    QStringList mainScripts() const {
        QStringList out;
        for (const QString& s : scripts)
            if (s.startsWith(QLatin1String("main|")))
                out << s.mid(5);
        return out;
    }
    void clearScripts() { scripts.clear(); }

    QStringList loads;
    QStringList scripts;
    bool ready = true;
    bool loading = false;  // a navigation has not finished loading
    bool waiting = false;  // a script or request is still owed an answer
};

// Keeps every record as its eight texts joined by "|"; can be told to throw.
class RecordingSink : public RecordSink {
public:
    void accept(const Listing& l) override {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("intake fault");
        }
        rows << QStringList{l.title, l.phone, l.address, l.city, l.industry, l.x, l.y, l.url}.join(QLatin1Char('|'));
    }
    QStringList rows;
    bool failNext = false;
};

} // namespace vantorel::test
