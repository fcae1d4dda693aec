// Names and version the program shows and reports.
#pragma once

#include <QString>

namespace vantorel {

inline const QString kProductName = QStringLiteral("Vantorel");
inline const QString kVersion = QStringLiteral("4.6.3");

// "Vantorel V4.6.3"
QString mainWindowCaption();

} // namespace vantorel
