/*
 * Builds the main window's caption from the product name and version.
 */
#include "app/AppInfo.h"

namespace vantorel {

// Builds a new string on each call; nothing is cached.
QString mainWindowCaption() { return kProductName + QStringLiteral(" V") + kVersion; }

} // namespace vantorel
