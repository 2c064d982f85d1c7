#pragma once
// A label drawn on its parent's background, in the palette's text colour or a colour of its
// own; pages mark refused fields' labels and verdicts with it.

#include <QColor>
#include <QLabel>

namespace qarvel {

class CStaticText : public QLabel {
    Q_OBJECT

  public:
    explicit CStaticText(QWidget* parent = nullptr);

    // An invalid colour goes back to the palette's.
    void SetTextColor(QColor color);
    QColor TextColor() const { return palette().color(QPalette::WindowText); }
    void SetRightAligned();
};

}  // namespace qarvel
