/*
 * Draws a fixed-height strip of four panels (three text panels, then a progress panel filling the
 * rest) that hosts a child progress bar. Texts live in texts_. setPanelText stores a text and
 * repaints only that panel, and setProgress and clearProgress drive the bar through it. panelRect
 * is shared by painting, tool tips and bar placement, so resizeEvent has to re-place the bar.
 */
#include "app/MainWindowStatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>
#include <QToolTip>

namespace vantorel {

MainWindowStatusBar::MainWindowStatusBar(QWidget* parent) : QWidget(parent), bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(kHeight);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->hide();
}

void MainWindowStatusBar::setPanelText(int panel, const QString& text) {
    // Setting the same text again returns early, with no repaint and no change to the bar.
    if (panel < 0 || panel >= int(texts_.size()) || texts_[panel] == text)
        return;
    texts_[panel] = text;
    if (panel == kProgressPanel) {
        bar_->setFormat(text);
        bar_->setToolTip(text);
        if (text.isEmpty())
            bar_->hide();
    }
    update(panelRect(panel));
}

void MainWindowStatusBar::setProgress(int done, int total, const QString& text) {
    // A negative total becomes a 0..0 range, which QProgressBar shows as a busy bar. done is
    // clamped into the range, so done 7 of total 5 shows 5.
    bar_->setRange(0, std::max(total, 0));
    bar_->setValue(std::clamp(done, 0, std::max(total, 0)));
    setPanelText(kProgressPanel, text);
    // The bar is placed on every call, before it is shown, so it always covers the current
    // progress panel.
    placeBar();
    bar_->setVisible(!text.isEmpty());
}

void MainWindowStatusBar::clearProgress() {
    setPanelText(kProgressPanel, QString());
    bar_->reset();
    bar_->hide();
}

void MainWindowStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
}

void MainWindowStatusBar::placeBar() {
    bar_->setGeometry(panelRect(kProgressPanel).adjusted(2, 1, -2, 0));
}

int MainWindowStatusBar::panelWidth(int panel) const {
    if (panel != 0 && panel != 1)
        return kPanelWidths[panel];
    // Panels 0 and 1 split what is left after panel 2 and the progress minimum. At width 1000:
    // (1000-50-360)/2 = 295. At width 1400: 495, clamped to 400.
    const int room = (width() - kPanelWidths[2] - kMinProgressWidth) / 2;
    return std::clamp(room, kMinTextPanelWidth, kPanelWidths[panel]);
}

QString MainWindowStatusBar::panelText(int panel) const {
    return panel >= 0 && panel < int(texts_.size()) ? texts_[panel] : QString();
}

QRect MainWindowStatusBar::panelRect(int panel) const {
    int left = 0;
    for (int i = 0; i < panel && i < int(kPanelWidths.size()); ++i)
        left += panelWidth(i);
    // The progress panel lies past kPanelWidths and takes whatever width remains, never below
    // zero.
    const int width = panel < int(kPanelWidths.size()) ? panelWidth(panel) : std::max(0, this->width() - left);
    return QRect(left, 0, width, height());
}

bool MainWindowStatusBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < int(texts_.size()); ++i)
            if (panelRect(i).contains(help->pos())) {
                if (texts_[i].isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(help->globalPos(), texts_[i], this, panelRect(i));
                // The tip's rectangle is the panel, so the tip hides once the mouse leaves it. An
                // empty panel hides any earlier tip.
                return true;
            }
    }
    return QWidget::event(event);
}

void MainWindowStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (int i = 0; i < int(texts_.size()); ++i) {
        const QRect panel = panelRect(i);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(panel.right(), 2, panel.right(), height() - 2);
        p.save();
        p.setClipRect(panel);
        p.setPen(palette().color(QPalette::Highlight));
        // The progress panel's text is the bar's; without a bar it is
        // shortened, the others are clipped.
        if (i == kProgressPanel && bar_->isVisible()) {
            p.restore();
            continue;
        }
        // The progress text is elided two pixels short of the panel width.
        const QString text = i == kProgressPanel
                                 ? p.fontMetrics().elidedText(texts_[i], Qt::ElideRight, panel.width() - 2)
                                 : texts_[i];
        p.drawText(panel.adjusted(0, -1, 0, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.restore();
    }
}

} // namespace vantorel
