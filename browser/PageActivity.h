// What a page still owes: whether a navigation has not finished loading, a
// script has not been answered, or a request of the page's own scripts (XHR,
// fetch, a script tag) is in flight. The stall detectors read it so that a
// tick spent waiting for a slow page or service is not counted as a tick
// without progress; the step machines read "loading" so that a step is never
// injected into a page that is still being replaced.
//
// ChromiumBrowser feeds it from its commands and events. Every wait is
// bounded: a navigation or a request older than kMaxWaitMs no longer counts,
// so a page that never settles (a long poll, a lost event) cannot make its
// lane wait for ever.
//
// Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <deque>

namespace vantorel {

class PageActivity {
public:
    // Longer than the services' own time-outs: past it, a wait is no longer
    // believed.
    static constexpr qint64 kMaxWaitMs = 20000;
    // A page draws the answer to its request a little after it came: for
    // this long after a request of its scripts ended, the page still counts
    // as waiting (a step now would read what it showed before).
    static constexpr qint64 kDrawAfterAnswerMs = 400;

    PageActivity() { clock_.start(); }

    // A navigation was asked for (it may wait for the session to be ready).
    void navigationRequested();
    // The answer to the latest navigation command: the loader of the new
    // document, or empty when none will load (a same-document navigation, an
    // error).
    void navigationAnswered(const QString& loaderId);
    // A document finished loading (the main frame's "load" lifecycle event).
    void documentLoaded(const QString& loaderId);

    // Scripts are answered in the order sent.
    void scriptSent() { scriptsSentAt_.push_back(clock_.elapsed()); }
    void scriptAnswered() {
        if (!scriptsSentAt_.empty())
            scriptsSentAt_.pop_front();
    }

    // The page's network events, by DevTools method name and parameters.
    void requestStarted(const QString& requestId, const QString& type);
    void requestEnded(const QString& requestId);

    // The session is gone: nothing is owed any more.
    void reset();

    bool loading() const;
    bool waiting() const;

private:
    QElapsedTimer clock_;
    bool loading_ = false;
    qint64 navigationAt_ = 0;
    QString expectedLoader_;                    // the latest navigation's document, once answered
    QSet<QString> loadedLoaders_;               // documents whose load ended (recent ones)
    std::deque<qint64> scriptsSentAt_;          // scripts not yet answered
    QHash<QString, qint64> requests_;           // request id -> when it started
    qint64 lastAnswerAt_ = -kDrawAfterAnswerMs; // when a request of its scripts last ended
};

} // namespace vantorel
