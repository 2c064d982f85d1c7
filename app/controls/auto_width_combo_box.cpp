/*
 * Widens a combo box's open list to fit its longest entry, measured anew at each opening.
 */
#include "app/controls/auto_width_combo_box.h"

#include <QAbstractItemView>
#include <QStyle>

namespace qarvel {

CAutoWidthComboBox::CAutoWidthComboBox(QWidget* parent) : QComboBox(parent) {}

int CAutoWidthComboBox::DroppedWidth() const {
    const QFontMetrics metrics(font());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + scrollBar);
    // Entries 80 and 120 wide with a 16-pixel scroll bar and a 7-pixel "0" give 136 + 7 = 143.
    return widest + metrics.horizontalAdvance("0");
}

void CAutoWidthComboBox::showPopup() {
    view()->setMinimumWidth(DroppedWidth());
    QComboBox::showPopup();
}

}  // namespace qarvel
