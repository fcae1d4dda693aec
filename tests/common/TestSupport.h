// Helpers for tests: a scratch directory per test, message capture, and the
// locations of the source tree and built programs.
#pragma once

#include "support/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\", ";
    *os << ']';
}

namespace vantorel::test {

// Records every message shown while it lives; restores the previous handler.
class MessageCapture {
public:
    MessageCapture() {
        previous_ = setMessageHandler([this](const QString& text) { messages << text; });
    }
    ~MessageCapture() { setMessageHandler(previous_); }
    QStringList messages;

private:
    MessageHandler previous_;
};

// The project's source folder (set by CTest), for fixtures under tests/.
QString sourceDir();
// Where the programs and the files installed beside them were built.
QString binDir();

// Processes whose command line mentions the text, such as Chromium and its
// helpers started with a profile in a given folder.
QList<int> processesMentioning(const QString& text);

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

} // namespace vantorel::test
