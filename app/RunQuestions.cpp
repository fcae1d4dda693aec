#include "app/RunQuestions.h"

#include <QApplication>
#include <QMessageBox>

namespace vantorel {

namespace {
QuestionHandler& handler() {
    static QuestionHandler h;
    return h;
}
} // namespace

bool askYesNo(const QString& text) {
    if (handler())
        return handler()(text);
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("提示"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QuestionHandler setQuestionHandler(QuestionHandler next) {
    QuestionHandler previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

} // namespace vantorel
