// A Browser that records what is asked of it, for tests of the handlers that
// drive a browser.
#pragma once

#include "browser/Browser.h"
#include "results/RecordSink.h"

#include <QStringList>

namespace vantorel::test {

class FakeBrowser : public Browser {
public:
    void loadPage(const QString& url) override { loads << url; }
    void blankPage() override { loads << QStringLiteral("about:blank"); }
    void runScript(const QString& script) override { scripts << QStringLiteral("main|") + script; }
    void runScriptInFrame(const QString& frameId, const QString& script) override {
        scripts << frameId + QLatin1Char('|') + script;
    }
    bool browserReady() const override { return true; }
    QStringList loads;
    QStringList scripts;
};

// Keeps every record as its eight texts joined by "|"; can be told to throw.
class RecordingSink : public RecordSink {
public:
    void addRowToTable(const QString& title, const QString& pMobile, const QString& address,
                       const QString& zone, const QString& industry, const QString& X, const QString& Y,
                       const QString& url) override {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("intake fault");
        }
        rows << QStringList{title, pMobile, address, zone, industry, X, Y, url}.join(QLatin1Char('|'));
    }
    QStringList rows;
    bool failNext = false;
};

} // namespace vantorel::test
