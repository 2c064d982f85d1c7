#include "app/window_picture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "app/page_template.h"

namespace qarvel {

bool SaveWindowPicture(QWidget* window, const QString& path) {
    window->show();
    QApplication::processEvents();
    const QPixmap content = window->grab();
    constexpr int kBar = 26;
    QPixmap framed(content.width() + 2, content.height() + kBar + 1);
    framed.fill(QColor(60, 72, 88));
    QPainter painter(&framed);
    painter.drawPixmap(1, kBar, content);
    window->windowIcon().paint(&painter, QRect(6, 5, 16, 16));
    painter.setPen(Qt::white);
    painter.setFont(WizardFont());
    painter.drawText(QRect(28, 0, framed.width() - 34, kBar), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.end();
    return framed.save(path);
}

}  // namespace qarvel
