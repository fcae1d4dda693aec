// The one way the program tells the user something: a modal box with the
// caption "提示" in the window, a line on standard error in the collector, a
// recorded list in tests. Whoever owns the process installs the handler.
#pragma once

#include <QString>
#include <functional>

namespace vantorel {

using MessageHandler = std::function<void(const QString& text)>;

// Shows text through the installed handler (standard error when none is set).
// Main thread only.
void showMessage(const QString& text);

// Installs a handler and returns the previous one.
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace vantorel
