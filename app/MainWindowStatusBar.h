// The main window's status bar: three panels 400, 400 and 50 pixels wide,
// and the progress panel filling the rest. Panel 0 shows the run status,
// panel 1 the notices of record intake, panel 2 is not written, panel 3
// (kProgressPanel) the progress of a run, ending in "…" when it is too long
// for the panel. Each panel's full text is its tool tip. Each panel's text is
// drawn in the palette's highlight colour from the panel's left edge, one
// pixel above its top, clipped to it.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace vantorel {

class MainWindowStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> kPanelWidths{400, 400, 50};
    static constexpr int kProgressPanel = 3;
    static constexpr int kPanelCount = 4;
    static constexpr int kHeight = 19;

    explicit MainWindowStatusBar(QWidget* parent = nullptr);

    // Out-of-range panels are ignored.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    // The panel's rectangle in widget coordinates.
    QRect panelRect(int panel) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, kPanelCount> texts_;
};

} // namespace vantorel
