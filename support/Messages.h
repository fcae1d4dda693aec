// The one way the program tells the user something: a modal box with the
// caption "提示" in the window, a line on standard error in the collector, a
// recorded list in tests. Whoever owns the process installs the handler.
//
// A message is either information (a result, a hint) or a warning (an
// error: something the user asked for did not happen). The handler takes
// the text only; while it runs, shownMessageSeverity() says which of the two
// it is showing, so that the window can pick the box's icon.
#pragma once

#include <QString>
#include <functional>

namespace vantorel {

enum class MessageSeverity { Information, Warning };

using MessageHandler = std::function<void(const QString& text)>;

// Shows text through the installed handler (standard error when none is set).
// Main thread only.
void showMessage(const QString& text);
void showMessage(const QString& text, MessageSeverity severity);
// showMessage(text, MessageSeverity::Warning).
void showWarning(const QString& text);

// The severity of the message being shown; Information outside a handler.
MessageSeverity shownMessageSeverity();

// Installs a handler and returns the previous one.
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace vantorel
