#include "app/MainWindowStatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vantorel {

MainWindowStatusBar::MainWindowStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(kHeight);
}

void MainWindowStatusBar::setPanelText(int panel, const QString& text) {
    if (panel < 0 || panel >= int(texts_.size()) || texts_[panel] == text)
        return;
    texts_[panel] = text;
    update(panelRect(panel));
}

QString MainWindowStatusBar::panelText(int panel) const {
    return panel >= 0 && panel < int(texts_.size()) ? texts_[panel] : QString();
}

QRect MainWindowStatusBar::panelRect(int panel) const {
    int left = 0;
    for (int i = 0; i < panel && i < int(kPanelWidths.size()); ++i)
        left += kPanelWidths[i];
    const int width = panel < int(kPanelWidths.size()) ? kPanelWidths[panel] : std::max(0, this->width() - left);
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
        // Only the progress panel shortens its text; the others are clipped.
        const QString text = i == kProgressPanel
                                 ? p.fontMetrics().elidedText(texts_[i], Qt::ElideRight, panel.width() - 2)
                                 : texts_[i];
        p.drawText(panel.adjusted(0, -1, 0, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.restore();
    }
}

} // namespace vantorel
