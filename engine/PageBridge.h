// The primary browser's side of the page bridge (the calls it takes are listed
// in engine/PageApi.h): applies each `app` call of a page to the run state (steps, search areas, the watchdog counter) and hands
// listings to record intake; bumps the step at every finished load and puts
// the page-script library or the page's own `$` in place; keeps the first
// Baidu search request the page makes.
//
// Main thread only. Works on the run state and the record sink run control
// owns; both must outlive the bridge.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vantorel {

class Browser;
class RecordSink;
struct RunState;

class PageBridge : public QObject {
    Q_OBJECT
public:
    PageBridge(RunState& state, RecordSink& sink, QObject* parent = nullptr);

    // Connects the primary browser's events to the three handlers below.
    void attach(Browser& primary);

    // Applies one page call; returns the handled flag. A fault while
    // handling (a step that is not an integer, an exception from intake) is
    // caught: the call is dropped, returning false, and what was changed
    // before the fault stays changed.
    bool Chromium1ProcessMessageReceived(const QString& name, const QStringList& args);

    // A frame of the primary browser finished loading. When the page-script
    // library cannot be read, libraryError is emitted and the rest of the
    // handling is skipped (the step is not advanced past the library step).
    void Chromium1LoadEnd(Browser& browser, const QString& frameId);

    // A response of the primary browser arrived for url.
    void Chromium1ResourceResponse(const QString& url);

signals:
    // The page-script library could not be read; the app layer shows it.
    void libraryError(const QString& message);

private:
    RunState& state_;
    RecordSink& sink_;
};

} // namespace vantorel
