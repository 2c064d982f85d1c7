#pragma once
// A push button that paints itself: an icon or a bitmap beside, above or without its text,
// a flat look that lights up under the mouse, six colours by state, a cursor and a tooltip.
// It also serves as a plain picture (inactive: no clicks, no hover).

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>

namespace qarvel {

// The button cursors by their resource numbers.
inline constexpr int kCursorHand = 700, kCursorNo = 701;

class CImageButton : public QAbstractButton {
    Q_OBJECT

  public:
    enum ColorIndex {
        kBackHover = 0,
        kTextHover = 1,
        kBackRest = 2,
        kTextRest = 3,
        kBackFocus = 4,
        kTextFocus = 5,
    };
    enum Align { kImageLeft = 0, kImageAbove = 1, kImageRight = 2, kImageTopLeft = 3 };

    explicit CImageButton(const QString& text = {}, QWidget* parent = nullptr);

    // Setters answer 0, or non-zero when they refuse a value (and change nothing).
    // size: the icon on screen, in device-independent pixels (an icon drawn for this screen
    // holds its ratio of pixels per one); empty: its first available size.
    int SetIcon(const QIcon& icon, QSize size = {});
    int SetBitmaps(int bitmapId, QColor transparent);
    int SetBitmap(const QPixmap& bitmap, QColor transparent);
    int SetFlat(bool on);
    int SetDrawBorder(bool on);
    int SetFlatFocus(bool on);
    int SetAlign(int align);
    int SetPressedStyle(int style);
    int SetColor(int index, QColor color);
    // kCursorHand, kCursorNo, or 0 for the default one.
    int SetBtnCursor(int cursorId);
    // The tip shows at most kTooltipWidth pixels wide; toolTip() keeps the plain text.
    static constexpr int kTooltipWidth = 400;
    int SetTooltipText(const QString& text, bool activate = true);
    // The tip as it is shown.
    QString ShownTooltip() const;
    // The dialog's default button: framed in black, as a focused one, while it is not flat.
    int SetDefault(bool on);
    int DrawTransparent();
    int SetInactive(bool on);
    // A picture on a page: flat, no border, transparent, inactive.
    void MakePicture();

    int Align() const { return m_align; }
    QPoint PressedOffset() const { return m_pressedOffset; }
    bool IsHovered() const { return m_hovered; }
    bool IsInactive() const { return m_inactive; }
    bool IsFlat() const { return m_flat; }
    // The picture set by SetBitmaps; 0 for none.
    int BitmapId() const { return m_bitmapId; }
    // The colours the text and background are painted in right now.
    QColor CurrentTextColor() const;
    QColor CurrentBackColor() const;
    QSize sizeHint() const override;

    // The image's size on screen, in device-independent pixels.
    QSize ImageSize() const;
    // Where the text is drawn (word-wrapped and centred), framed as the default button.
    QRect TextRect() const;
    static constexpr int kTextFlags =
        Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetHovered(bool on);
    // Where the image's top left corner and the text go inside r.
    void Place(const QRect& r, QPoint* imagePos, QRect* textRect) const;
    bool Pressed() const;


    QIcon m_icon;
    QSize m_iconSize;
    QPixmap m_bitmap;
    int m_bitmapId = 0;
    bool m_flat = false;
    bool m_default = false;
    bool m_drawBorder = true;
    bool m_flatFocus = false;
    int m_align = kImageLeft;
    QPoint m_pressedOffset{1, 1};
    QColor m_colors[6];
    bool m_transparent = false;
    bool m_inactive = false;
    bool m_hovered = false;
};

}  // namespace qarvel
