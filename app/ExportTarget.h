// The file an export writes, from the name chosen in the save dialog. The
// format's suffix is added before anything asks whether a file may be
// replaced ("qmr.db" becomes "qmr.db.csv", so the question is about the file
// that will be written), and a name that is not a file name is refused
// instead of written ("*" would become a file named "*.csv").
#pragma once

#include <QString>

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

} // namespace vantorel
