#include "support/Messages.h"

#include <cstdio>

namespace vantorel {

namespace {
MessageHandler& handlerSlot() {
    static MessageHandler handler;
    return handler;
}
MessageSeverity& severitySlot() {
    static MessageSeverity severity = MessageSeverity::Information;
    return severity;
}
} // namespace

void showMessage(const QString& text) {
    showMessage(text, MessageSeverity::Information);
}

void showMessage(const QString& text, MessageSeverity severity) {
    if (!handlerSlot()) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    // A handler may show another message while its box is open (a nested
    // event loop); each restores the severity of the one it interrupted.
    const MessageSeverity outer = severitySlot();
    severitySlot() = severity;
    struct Restore {
        MessageSeverity value;
        ~Restore() { severitySlot() = value; }
    } restore{outer};
    handlerSlot()(text);
}

void showWarning(const QString& text) {
    showMessage(text, MessageSeverity::Warning);
}

MessageSeverity shownMessageSeverity() {
    return severitySlot();
}

MessageHandler setMessageHandler(MessageHandler handler) {
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace vantorel
