// Yes/no questions the window asks the user, with one hook that tests (and
// the offscreen platform) answer instead of a modal box. Caption "提示".
// Main thread only.
#pragma once

#include <QString>
#include <functional>

namespace vantorel {

using QuestionHandler = std::function<bool(const QString& text)>;

// Asks text with 是/否; true for 是. Without a handler a modal question box
// is shown; on the offscreen platform, where nobody could answer, the text
// goes to standard error and the answer is 否.
bool askYesNo(const QString& text);
// Replaces the handler (an empty one restores the box); returns the old one.
QuestionHandler setQuestionHandler(QuestionHandler handler);

} // namespace vantorel
