#pragma once
// A drop-down list whose open list is as wide as its longest entry needs.

#include <QComboBox>

namespace qarvel {

class CAutoWidthComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit CAutoWidthComboBox(QWidget* parent = nullptr);

    // Widest entry plus a scroll bar, plus the width of "0"; 0 entries count as width 0.
    int DroppedWidth() const;
    void showPopup() override;
};

}  // namespace qarvel
