// The secondary browser's window: never shown, it owns the handling of the
// secondary browser's events. Page calls from the secondary lane set its own
// step and hand listings to intake under the lane's city and keyword; every
// finished load bumps the main lane's step below 1, puts the page-script
// library into the frame and silences its alerts.
//
// Main thread only. The run state, the sink and the browser must outlive it.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace vantorel {

class Browser;
class RecordSink;
struct RunState;

class TForm9 : public QWidget {
    Q_OBJECT
public:
    // Caption "Form9", client area 1750 x 1143; connects the browser's
    // load-end and page-call events to the handlers below.
    TForm9(Browser& browser, RunState& state, RecordSink& sink, QWidget* parent = nullptr);

    // One page call of the secondary browser; returns the handled flag.
    // Faults are caught: the call is dropped and false returned.
    bool Chromium1ProcessMessageReceived(const QString& name, const QStringList& args);

    // A frame of the secondary browser finished loading. When the library
    // cannot be read the error is shown and the rest is skipped.
    void Chromium1LoadEnd(const QString& frameId);

    Browser& browser() { return browser_; }

private:
    Browser& browser_;
    RunState& state_;
    RecordSink& sink_;
};

} // namespace vantorel
