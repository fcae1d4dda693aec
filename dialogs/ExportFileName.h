// The file an export writes (records or the run report), from the name
// chosen in the save dialog. The
// format's suffix is added before anything asks whether a file may be
// replaced ("qmr.db" becomes "qmr.db.csv", so the question is about the file
// that will be written), and a name that is not a file name is refused
// instead of written ("*" would become a file named "*.csv").
#pragma once

#include <QString>
#include <functional>

namespace vantorel {

// The path to write for the chosen path and the format's suffix (".csv"),
// added unless the name already ends in it (case ignored). Empty, with the
// reason in Chinese in *refusal, when the chosen name is not a file name:
// empty or only blanks, "." or "..", or holding a character that file names
// cannot hold on every desk (\ / : * ? " < > | or a control character), or
// ending in a blank or a dot.
QString exportTargetFile(const QString& chosen, const QString& suffix, QString* refusal);

// The question asked before an existing file is replaced.
QString replaceFileQuestion(const QString& file);

// Asks for a file with ask (a save dialog that does not ask about replacing;
// "" when cancelled) until the answer is a file name (a refusal is shown as
// a warning) and, when the completed file exists, the user agrees to replace
// it (askQuestion). Returns the completed path, "" when cancelled. Main
// thread only.
QString chooseExportFile(const std::function<QString()>& ask, const QString& suffix);

} // namespace vantorel
