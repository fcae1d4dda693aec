// The main window's status bar: three panels 400, 400 and 50 pixels wide.
// Panel 0 shows the run status, panel 1 the notices of record intake, panel 2
// is not written. Each panel's text is drawn in the palette's highlight
// colour from the panel's left edge, one pixel above its top, clipped to it.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace vantorel {

class MainWindowStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> kPanelWidths{400, 400, 50};
    static constexpr int kHeight = 19;

    explicit MainWindowStatusBar(QWidget* parent = nullptr);

    // Out-of-range panels are ignored.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    // The panel's rectangle in widget coordinates.
    QRect panelRect(int panel) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, 3> texts_;
};

} // namespace vantorel
