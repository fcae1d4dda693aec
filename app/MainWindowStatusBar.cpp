#include "app/MainWindowStatusBar.h"

#include <QPainter>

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
    for (int i = 0; i < panel; ++i)
        left += kPanelWidths[i];
    return QRect(left, 0, kPanelWidths[panel], height());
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
        p.drawText(panel.adjusted(0, -1, 0, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   texts_[i]);
        p.restore();
    }
}

} // namespace vantorel
