#pragma once
// A label drawn on its parent's background in a colour of its own; pages mark field labels
// red or black with it.

#include <QColor>
#include <QLabel>

namespace qarvel {

class CStaticText : public QLabel {
    Q_OBJECT

  public:
    explicit CStaticText(QWidget* parent = nullptr);

    void SetTextColor(QColor color);
    QColor TextColor() const { return m_color; }
    void SetRightAligned();

  private:
    QColor m_color{0, 0, 0};
};

}  // namespace qarvel
