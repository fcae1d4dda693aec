/*
 * Keeps one process-wide question handler in a function-local static. Without a handler, each
 * question is printed and answered yes.
 */
#include "support/Questions.h"

#include <cstdio>

namespace vantorel {

namespace {
QuestionHandler& handlerSlot() {
    static QuestionHandler handler;
    return handler;
}
} // namespace

bool askQuestion(const QString& question) {
    if (!handlerSlot()) {
        std::fprintf(stderr, "%s\n", question.toUtf8().constData());
        return true;
    }
    return handlerSlot()(question);
}

QuestionHandler setQuestionHandler(QuestionHandler handler) {
    QuestionHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace vantorel
