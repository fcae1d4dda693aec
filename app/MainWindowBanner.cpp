/*
 * Paints the main window's banner: construction fixes its height and gives it the slogan as
 * tooltip, then each paint draws a horizontal blue gradient, a faint line grid over the right
 * half, the bold product name at the left and the slogan after it.
 */
#include "app/MainWindowBanner.h"

#include "app/AppInfo.h"

#include <QLinearGradient>
#include <QPainter>

namespace vantorel {

MainWindowBanner::MainWindowBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bannerImage"));
    setFixedHeight(kHeight);
    setToolTip(kSlogan);
}

void MainWindowBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the current width, so its colours stretch as the window is resized.
    QLinearGradient background(0, 0, width(), 0);
    background.setColorAt(0.0, QColor(0x0b, 0x3d, 0x91));
    background.setColorAt(0.6, QColor(0x1e, 0x6f, 0xd9));
    background.setColorAt(1.0, QColor(0x4f, 0xa3, 0xf7));
    p.fillRect(rect(), background);

    // A faint map grid on the right gives the banner some texture.
    p.setPen(QColor(255, 255, 255, 28));
    // Slanted lines start at mid-width every 24 pixels, each leaning 20 pixels left by the bottom.
    for (int x = width() / 2; x < width(); x += 24)
        p.drawLine(x, 0, x - 20, height());
    for (int y = 8; y < height(); y += 12)
        p.drawLine(width() / 2, y, width(), y);

    QFont name = font();
    name.setPixelSize(24);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    // The name box ends at x=176, so the slogan starting at x=180 leaves a 4-pixel gap and a
    // 16-pixel right margin matching the left.
    const QRect nameRect(16, 0, 160, height());
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, kProductName);

    QFont slogan = font();
    slogan.setPixelSize(18);
    p.setFont(slogan);
    p.setPen(QColor(0xff, 0xf4, 0xc2));
    p.drawText(rect().adjusted(180, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, kSlogan);
}

} // namespace vantorel
