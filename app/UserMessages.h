// Errors as the user reads them. The store, the file system and the system
// libraries report in English and sometimes quote an SQL statement; the
// window shows a plain Chinese sentence instead that names the file or the
// action concerned, and the original text goes to standard error only.
#pragma once

#include <QString>

namespace vantorel {

// The Chinese sentence for an error text of SQLite or the system ("database
// disk image is malformed", "No such file or directory", "Failed to open
// database ..."), naming the file: the one quoted in the text, else file
// (may be empty). A text that is already Chinese is kept as it is; an
// unknown English text becomes a general sentence without its details.
QString userErrorText(const QString& detail, const QString& file = QString());

// A message as the window shows it: an English error text at its end
// (after the last "：", or the whole text) is replaced by userErrorText.
// Texts without such a part are returned unchanged.
QString plainMessageText(const QString& text, const QString& file = QString());

// Whether a message reports a failure (it is shown with the warning icon):
// a run that stopped by itself, something that failed or could not be done.
bool messageReportsError(const QString& text);

} // namespace vantorel
