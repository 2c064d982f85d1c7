/*
 * Sets up a word-wrapping, top-left label with no background fill of its own, whose text colour
 * lives in its palette.
 */
#include "app/controls/static_text.h"

namespace qarvel {

CStaticText::CStaticText(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CStaticText::SetTextColor(QColor color) {
    if (color.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, color);
        setPalette(pal);
    } else {
        setPalette(QPalette());  // the parent's again, and a theme's change with it
    }
    repaint();
}

void CStaticText::SetRightAligned() {
    // Only the horizontal part changes; the vertical alignment set earlier is kept.
    setAlignment(Qt::AlignRight | (alignment() & Qt::AlignVertical_Mask));
}

}  // namespace qarvel
