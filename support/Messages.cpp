#include "support/Messages.h"

#include <cstdio>

namespace vantorel {

namespace {
MessageHandler& handlerSlot() {
    static MessageHandler handler;
    return handler;
}
} // namespace

void showMessage(const QString& text) {
    if (handlerSlot()) {
        handlerSlot()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

MessageHandler setMessageHandler(MessageHandler handler) {
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace vantorel
