// The one way the program asks the user a yes/no question before doing
// something that cannot be undone (deleting unexported results, starting a
// run on cities the city table does not know, replacing a file), beside
// showMessage (support/Messages.h). The window program installs a handler that shows a modal box with the
// caption "提示" and the buttons 是/否; tests install one that records the question and answers it. Without a
// handler the question goes to standard error and the answer is yes: the action goes on as it did before it
// was asked about.
//
// Main thread only.
#pragma once

#include <QString>
#include <functional>

namespace vantorel {

using QuestionHandler = std::function<bool(const QString& question)>;

// Asks the question; true when the user agreed to go on.
bool askQuestion(const QString& question);

// Installs a handler and returns the previous one.
QuestionHandler setQuestionHandler(QuestionHandler handler);

} // namespace vantorel
