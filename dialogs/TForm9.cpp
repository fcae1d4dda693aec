/*
 * Sets only its window title and size; it adds no widgets.
 */
#include "dialogs/TForm9.h"

namespace vantorel {

TForm9::TForm9(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Form9"));
    resize(1750, 1143);
}

} // namespace vantorel
