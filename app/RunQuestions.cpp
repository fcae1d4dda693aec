#include "app/RunQuestions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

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
    // On the offscreen platform nobody could answer: the question goes to
    // standard error and the answer is 否, the choice that changes nothing.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return false;
    }
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("提示"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QuestionHandler setQuestionHandler(QuestionHandler next) {
    QuestionHandler previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

} // namespace vantorel
