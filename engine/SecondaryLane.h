// The secondary browser's side of the page bridge, for the second lane of the
// 360 and Sogou providers. Page calls from the lane set its own step and hand
// listings to intake under the lane's city and keyword; every finished load
// bumps the main lane's step below 1, puts the page-script library into the
// frame and silences its alerts. The never-shown window that the desktop
// program keeps for this browser is dialogs/TForm9; the handlers live here so
// that the collector and the tests run them without a window.
//
// Main thread only. The run state, the sink and the browser must outlive it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vantorel {

class Browser;
class RecordSink;
struct RunState;

class SecondaryLane : public QObject {
    Q_OBJECT
public:
    // Connects the browser's load-end and page-call events to the handlers.
    SecondaryLane(Browser& browser, RunState& state, RecordSink& sink, QObject* parent = nullptr);

    // One page call of the secondary browser; returns the handled flag.
    // Faults are caught: the call is dropped and false returned.
    bool Chromium1ProcessMessageReceived(const QString& name, const QStringList& args);

    // A frame of the secondary browser finished loading. When the library
    // cannot be read the error goes to libraryError() and the rest is skipped.
    void Chromium1LoadEnd(const QString& frameId);

    Browser& browser() { return browser_; }

signals:
    // The page-script library could not be read; the app layer shows it.
    void libraryError(const QString& message);

private:
    Browser& browser_;
    RunState& state_;
    RecordSink& sink_;
};

} // namespace vantorel
