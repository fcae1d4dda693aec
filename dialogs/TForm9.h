// TForm9: the secondary browser's window ("Form9", 1750 x 1143). The browser
// itself is headless; this window exists for the desktop program's window
// list and is never shown. Its browser's events are handled by the engine's
// SecondaryLane, which the program wires up beside it.
#pragma once

#include <QWidget>

namespace vantorel {

class TForm9 : public QWidget {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);
};

} // namespace vantorel
