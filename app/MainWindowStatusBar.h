// The main window's status bar: three panels and the progress panel filling
// the rest. Panel 0 shows the run status, panel 1 the notices of record
// intake, panel 2 is not written, panel 3 (kProgressPanel) the progress of a
// run as a progress bar whose text says where the run is. Panels 0 and 1
// are 400 pixels wide while the progress panel keeps at least
// kMinProgressWidth; on a narrower window they give way (down to
// kMinTextPanelWidth each). Each panel's full text is its tool tip. Panels
// 0-2 draw their text in the palette's highlight colour from the panel's
// left edge, one pixel above its top, clipped to it.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QProgressBar;

namespace vantorel {

class MainWindowStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> kPanelWidths{400, 400, 50};
    static constexpr int kProgressPanel = 3;
    static constexpr int kPanelCount = 4;
    static constexpr int kHeight = 19;
    static constexpr int kMinProgressWidth = 360;
    static constexpr int kMinTextPanelWidth = 150;

    explicit MainWindowStatusBar(QWidget* parent = nullptr);

    // Out-of-range panels are ignored.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    // The panel's rectangle in widget coordinates.
    QRect panelRect(int panel) const;

    // The progress panel: a bar at done of total (a busy bar while total is
    // 0) carrying text, which is also the panel's text and tool tip.
    void setProgress(int done, int total, const QString& text);
    // Hides the bar and empties the progress panel.
    void clearProgress();
    QProgressBar* progressBar() const { return bar_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int panelWidth(int panel) const;
    void placeBar();

    std::array<QString, kPanelCount> texts_;
    QProgressBar* bar_;
};

} // namespace vantorel
