#include "app/controls/static_text.h"

namespace qarvel {

CStaticText::CStaticText(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    SetTextColor(m_color);
}

void CStaticText::SetTextColor(QColor color) {
    m_color = color;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    repaint();
}

void CStaticText::SetRightAligned() {
    setAlignment(Qt::AlignRight | (alignment() & Qt::AlignVertical_Mask));
}

}  // namespace qarvel
