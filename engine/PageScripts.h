// The page scripts the providers inject: each is a JavaScript file under
// assets/scripts, compiled into the program, holding one function expression
// that takes a single object of parameters. The program only fills the
// parameters in: they travel as a JSON object, so a quote, backslash or line
// break in a city or keyword stays a character of its string and can never
// end it or inject code.
//
// Any thread; the files are read from the program's resources.
#pragma once

#include <QJsonObject>
#include <QString>
#include <stdexcept>

namespace vantorel {

// Thrown for a script name the program does not carry (a programming error).
class PageScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// "(" + the file's function + ")(" + args as JSON + ");", ready for runScript.
QString pageScript(const QString& name, const QJsonObject& args = {});

// The file's own text (tests and tools).
QString pageScriptSource(const QString& name);

} // namespace vantorel
