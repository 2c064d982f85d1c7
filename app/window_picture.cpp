/*
 * Shows a window, grabs its content and saves it framed by a painted title bar and a thin border.
 */
#include "app/window_picture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "app/page_template.h"

namespace qarvel {

bool SaveWindowPicture(QWidget* window, const QString& path) {
    // Pending layout and paint events must run before the grab.
    window->show();
    QApplication::processEvents();
    const QPixmap content = window->grab();
    constexpr int kBar = 26;
    // In the window's own pixels: at scale 2 the picture has twice as many as points.
    const qreal ratio = content.devicePixelRatio();
    const QSize size = content.deviceIndependentSize().toSize();
    // A window of 400 by 300 points gives 402 by 327: one point at the left, right and bottom, and
    // the bar on top.
    QPixmap framed(QSize(size.width() + 2, size.height() + kBar + 1) * ratio);
    framed.setDevicePixelRatio(ratio);
    framed.fill(QColor(60, 72, 88));
    QPainter painter(&framed);
    painter.drawPixmap(1, kBar, content);
    window->windowIcon().paint(&painter, QRect(6, 5, 16, 16));
    painter.setPen(Qt::white);
    painter.setFont(WizardFont());
    painter.drawText(QRect(28, 0, size.width() + 2 - 34, kBar), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.end();
    return framed.save(path);
}

}  // namespace qarvel
