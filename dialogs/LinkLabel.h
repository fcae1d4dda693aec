// A label that behaves as a link: blue, underlined, a hand cursor, and a
// clicked() signal when the left mouse button is released over it. Used for
// "选择城市" in the main window and the key registration link of the
// settings dialog.
#pragma once

#include <QLabel>

namespace vantorel {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace vantorel
