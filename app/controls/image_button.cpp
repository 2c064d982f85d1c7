/*
 * Draws a button with a picture, text or both by itself, and can turn it into a plain picture that
 * takes neither mouse nor focus. Setters store state and ask for a repaint; paintEvent() then
 * derives everything from that state, with Place() laying out picture and text and the
 * Current...Color() methods choosing colours. The event handlers mostly keep m_hovered right,
 * through SetHovered(). Setters that check their argument return 1 and change nothing when it is
 * refused, otherwise 0. For screen readers a factory gives an inactive button its own interface,
 * named after its bitmap number.
 */
#include "app/controls/image_button.h"

#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/artwork.h"
#include "app/text.h"

namespace qarvel {

namespace {
constexpr int kImageMargin = 3;  // pixels between the edge and a side image
constexpr int kImageTop = 6;     // top of an image placed above the text
}  // namespace

namespace {

// A picture that does nothing is a picture to a screen reader, not a button: no action, and
// named by what it shows.
class CPictureAccessible : public QAccessibleWidget {
  public:
    explicit CPictureAccessible(CImageButton* picture)
        : QAccessibleWidget(picture, QAccessible::Graphic) {}
    // The name is the widget's own accessible name if it has one, else the text listed for its
    // bitmap number, else empty. Every other kind of text comes from the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        const QString own = widget()->accessibleName();
        const uint32_t described =
            ArtworkNameText(static_cast<const CImageButton*>(widget())->BitmapId());
        return !own.isEmpty() ? own : described ? Text(described) : QString();
    }
};

// Qt calls this with a class name and an object. A null result leaves the object to Qt's other
// factories, so a working button keeps its usual button interface.
QAccessibleInterface* PictureFactory(const QString& key, QObject* object) {
    auto* button = key == "qarvel::CImageButton" ? qobject_cast<CImageButton*>(object) : nullptr;
    return button && button->IsInactive() ? new CPictureAccessible(button) : nullptr;
}

}  // namespace

CImageButton::CImageButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    // A static initialiser runs once, so the first button installs the factory for all later ones.
    static const bool factoryInstalled = (QAccessible::installFactory(PictureFactory), true);
    (void)factoryInstalled;
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    const QPalette pal = QApplication::palette();
    // Starting colours come from the application's palette, the same for all three states, so
    // hover and focus change no colour until SetColor() is used.
    m_colors[kBackHover] = m_colors[kBackRest] = m_colors[kBackFocus] = pal.color(QPalette::Button);
    m_colors[kTextHover] = m_colors[kTextRest] = m_colors[kTextFocus] =
        pal.color(QPalette::ButtonText);
}

int CImageButton::SetIcon(const QIcon& icon, QSize size) {
    m_icon = icon;
    m_iconSize = size;
    // The bitmap has to go, because ImageSize() and paintEvent() prefer a bitmap to an icon.
    m_bitmap = QPixmap();
    update();
    return 0;
}

int CImageButton::SetBitmaps(int bitmapId, QColor transparent) {
    // The number is kept for the screen reader, which looks up the picture's name by it.
    m_bitmapId = bitmapId;
    return SetBitmap(LoadBitmap(bitmapId), transparent);
}

int CImageButton::SetBitmap(const QPixmap& bitmap, QColor transparent) {
    m_icon = QIcon();
    m_bitmap = bitmap;
    if (!m_bitmap.isNull() && transparent.isValid()) {
        // Pixels of the transparent colour let the background through.
        QImage image = m_bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // rgb() gives the colour with alpha 255. Only fully opaque pixels of exactly this colour
        // are cleared; half-transparent edge pixels stay as they are.
        const QRgb key = transparent.rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000u) == key && qAlpha(line[x]) == 255) line[x] = 0;
        }
        // The ratio must survive the trip through QImage, since ImageSize() depends on it: 104
        // pixels at ratio 2 count as 52.
        const qreal ratio = m_bitmap.devicePixelRatio();
        m_bitmap = QPixmap::fromImage(image);
        m_bitmap.setDevicePixelRatio(ratio);
    }
    update();
    return 0;
}

int CImageButton::SetFlat(bool on) {
    m_flat = on;
    // With WA_Hover Qt repaints the widget when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover, on);
    update();
    return 0;
}

int CImageButton::SetDrawBorder(bool on) {
    m_drawBorder = on;
    update();
    return 0;
}

int CImageButton::SetFlatFocus(bool on) {
    m_flatFocus = on;
    update();
    return 0;
}

int CImageButton::SetAlign(int align) {
    if (align < kImageLeft || align > kImageTopLeft) return 1;
    m_align = align;
    update();
    return 0;
}

// Sets how far picture and text move while the button is down: style 0 one pixel right and down,
// style 1 two pixels down, style 9 not at all.
int CImageButton::SetPressedStyle(int style) {
    switch (style) {
        case 0:
            m_pressedOffset = {1, 1};
            break;
        case 1:
            m_pressedOffset = {0, 2};
            break;
        case 9:
            m_pressedOffset = {0, 0};
            break;
        default:
            return 1;
    }
    update();
    return 0;
}

int CImageButton::SetColor(int index, QColor color) {
    // kTextFocus is the highest index accepted, so it bounds what may be written to m_colors.
    if (index < 0 || index > kTextFocus || !color.isValid()) return 1;
    m_colors[index] = color;
    update();
    return 0;
}

int CImageButton::SetBtnCursor(int cursorId) {
    if (cursorId == 0) {
        // Number 0 gives up the button's own cursor, so the parent's shows again.
        unsetCursor();
        return 0;
    }
    if (cursorId == kCursorHand)
        setCursor(Qt::PointingHandCursor);
    else if (cursorId == kCursorNo)
        setCursor(Qt::ForbiddenCursor);
    // Any other number is no cursor we ship: the default one stays.
    return 0;
}

int CImageButton::SetTooltipText(const QString& text, bool activate) {
    // Without activate the text is dropped, not stored, so turning the tip on later needs the text
    // again.
    setToolTip(activate ? text : QString());
    return 0;
}

QString CImageButton::ShownTooltip() const {
    // At most kTooltipWidth pixels wide: a longer text wraps inside a table of that width
    // (rich text is the only way a tip takes a width).
    const QString text = toolTip();
    // The widest single line decides, because line breaks in the text already split it.
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    if (widest <= kTooltipWidth) return text;
    // Escaped first, so that "<" or "&" in the text is shown as typed; the line breaks become tags
    // only afterwards, or they would be escaped too.
    return QString("<table width=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(kTooltipWidth)
        .arg(text.toHtmlEscaped().replace('\n', "<br>"));
}

bool CImageButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (toolTip().isEmpty()) {
            QToolTip::hideText();
        } else {
            // The tip covers the whole button.
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ShownTooltip(), this,
                               rect());
        }
        // Handled here in both cases; the base class would show the unwrapped toolTip() instead.
        return true;
    }
    return QAbstractButton::event(event);
}

// Affects the drawing only: paintEvent() gives a button that is not flat the black frame even
// without the focus.
int CImageButton::SetDefault(bool on) {
    m_default = on;
    update();
    return 0;
}

int CImageButton::DrawTransparent() {
    m_transparent = true;
    update();
    return 0;
}

// Flat and without a border leaves no frame in any state, and SetInactive() takes away mouse,
// focus and the button role.
void CImageButton::MakePicture() {
    SetFlat(true);
    SetDrawBorder(false);
    DrawTransparent();
    SetInactive(true);
    SetPressedStyle(9);
}

int CImageButton::SetInactive(bool on) {
    if (on != m_inactive) {
        // A button becomes a picture or back: the screen reader's view of it is made anew.
        if (QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(seen));
    }
    // Changed only after the old interface is gone: PictureFactory reads this state when the next
    // one is asked for.
    m_inactive = on;
    // A picture: the mouse goes straight through to the page.
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    if (on) SetHovered(false);
    return 0;
}

// A checkable button counts as pressed for as long as it is checked, not just while the mouse
// holds it down.
bool CImageButton::Pressed() const {
    return isDown() || (isCheckable() && isChecked());
}

// Hovered or pressed wins over focused, and focused over rest.
QColor CImageButton::CurrentBackColor() const {
    if (m_hovered || Pressed()) return m_colors[kBackHover];
    if (hasFocus()) return m_colors[kBackFocus];
    return m_colors[kBackRest];
}

QColor CImageButton::CurrentTextColor() const {
    return (m_hovered || Pressed()) ? m_colors[kTextHover] : m_colors[kTextRest];
}

// In device-independent pixels, the unit Place() works in. An icon without a size set by SetIcon()
// uses the first size it offers, or 32 by 32 if it lists none.
QSize CImageButton::ImageSize() const {
    if (!m_bitmap.isNull()) return m_bitmap.deviceIndependentSize().toSize();
    if (!m_icon.isNull()) {
        if (m_iconSize.isValid()) return m_iconSize;
        const auto sizes = m_icon.availableSizes();
        return sizes.isEmpty() ? QSize(32, 32) : sizes.first();
    }
    return {};
}

QSize CImageButton::sizeHint() const {
    const QSize image = ImageSize();
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    // Room for the picture above the text: a 32 by 32 picture with text of 50 by 13 gives 50 + 16
    // = 66 wide and 32 + 13 + 12 = 57 high.
    return {std::max(image.width(), textSize.width()) + 16,
            image.height() + textSize.height() + 12};
}

void CImageButton::SetHovered(bool on) {
    if (m_hovered == on) return;
    m_hovered = on;
    update();
}

void CImageButton::enterEvent(QEnterEvent* event) {
    // Only a flat, working button lights up under the pointer.
    if (m_flat && !m_inactive && isEnabled()) SetHovered(true);
    QAbstractButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event) {
    SetHovered(false);
    QAbstractButton::leaveEvent(event);
}

void CImageButton::focusOutEvent(QFocusEvent* event) {
    SetHovered(false);
    QAbstractButton::focusOutEvent(event);
}

void CImageButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        SetHovered(false);
        // A disabled button hands the focus on to the next control of its parent.
        if (hasFocus()) focusNextChild();
    }
    // A window that is no longer active drops the highlight even if the pointer still rests on the
    // button.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) SetHovered(false);
    QAbstractButton::changeEvent(event);
}

void CImageButton::mousePressEvent(QMouseEvent* event) {
    // Without the base class the button never goes down, so no click can follow.
    if (m_inactive) return;
    QAbstractButton::mousePressEvent(event);
}

void CImageButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_inactive) return;
    QAbstractButton::mouseReleaseEvent(event);
}

void CImageButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is one more click.
    mousePressEvent(event);
}

void CImageButton::keyPressEvent(QKeyEvent* event) {
    // Escape ends the highlight but still goes on to the base class.
    if (event->key() == Qt::Key_Escape) SetHovered(false);
    // Enter presses the focused button, as it does a push button (not the window's default).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
        isEnabled()) {
        // Shows the button going down before it clicks. The early return keeps the key from also
        // reaching the base class.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Works out, inside r, the picture's top left corner and the text's rectangle, for both painting
// and TextRect(). The text starts from r less 4 pixels at the sides and 2 above and below, then
// gives up the side where the picture stands.
void CImageButton::Place(const QRect& r, QPoint* imagePos, QRect* textRect) const {
    const QSize image = ImageSize();
    const bool hasText = !text().isEmpty();
    *textRect = r.adjusted(4, 2, -4, -2);
    switch (m_align) {
        case kImageLeft:
            if (hasText) {
                *imagePos = {r.left() + kImageMargin, r.center().y() - image.height() / 2};
                // With r starting at 0, a 16-pixel picture stands at 3 and the text begins at 3 +
                // 16 + 3 = 22.
                textRect->setLeft(r.left() + kImageMargin + image.width() + kImageMargin);
            } else {
                *imagePos = r.center() - QPoint(image.width() / 2, image.height() / 2);
            }
            break;
        case kImageAbove:
            if (hasText) {
                *imagePos = {r.center().x() - image.width() / 2 + 1, r.top() + kImageTop};
                // A picture 32 high leaves the text everything from 6 + 32 = 38 down.
                textRect->setTop(r.top() + kImageTop + image.height());
            } else {
                *imagePos =
                    r.center() - QPoint(image.width() / 2, image.height() / 2) + QPoint(1, 1);
            }
            break;
        case kImageRight:
            *imagePos = {r.right() - kImageMargin - image.width(),
                         r.center().y() - image.height() / 2};
            // In an r of 100 pixels right() is 99, so a 16-pixel picture stands at 80 and the text
            // ends at 77.
            textRect->setRight(imagePos->x() - kImageMargin);
            break;
        // The picture sits in the corner and the text keeps its full rectangle, so the text is
        // drawn over it.
        default:
            *imagePos = r.topLeft();
            break;
    }
}

QRect CImageButton::TextRect() const {
    // Framed as the default or focused button: the frame takes a pixel on every side.
    const QRect r = m_flat ? rect() : rect().adjusted(1, 1, -1, -1);
    QPoint imagePos;
    QRect textRect;
    Place(r, &imagePos, &textRect);
    return textRect;
}

// Paints from back to front: black outline, background, frame, picture, text, focus rectangle.
// Later steps cover earlier ones, so the order matters.
void CImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const QPalette pal = palette();
    const bool pressed = Pressed();
    const bool focused = hasFocus();

    if (!m_flat && (focused || m_default)) {
        p.setPen(Qt::black);
        // One pixel less, because drawRect() with a thin pen reaches one pixel past the
        // rectangle's width and height. Shrinking r afterwards keeps background and frame inside
        // the outline.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }

    if (!m_transparent) p.fillRect(r, CurrentBackColor());

    // Frames: raised at rest, sunken while pressed; a flat button only while hovered.
    auto frame = [&](QColor topLeft, QColor bottomRight, const QRect& box) {
        p.setPen(topLeft);
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    };
    const QRect outer = r.adjusted(0, 0, -1, -1);
    if (pressed && !m_flat) {
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(outer);
    } else if (pressed && m_flat && m_drawBorder) {
        frame(pal.color(QPalette::Dark), pal.color(QPalette::Light), outer);
    } else if (!pressed && !m_flat) {
        frame(pal.color(QPalette::Light), pal.color(QPalette::Shadow), outer);
        frame(pal.color(QPalette::Midlight), pal.color(QPalette::Dark),
              outer.adjusted(1, 1, -1, -1));
    } else if (!pressed && m_flat && m_hovered && m_drawBorder) {
        frame(pal.color(QPalette::Light), pal.color(QPalette::Dark), outer);
    }

    // A checkable button does not shift, or it would stay shifted for as long as it is checked.
    const QPoint offset = pressed && !isCheckable() ? m_pressedOffset : QPoint();
    const QSize image = ImageSize();
    const bool hasText = !text().isEmpty();
    QRect textRect;
    QPoint imagePos;
    Place(r, &imagePos, &textRect);
    imagePos += offset;
    textRect.translate(offset);

    if (!m_bitmap.isNull()) {
        p.drawPixmap(imagePos, m_bitmap);
    } else if (!m_icon.isNull()) {
        // Qt greys the icon of a disabled button; a bitmap is drawn the same either way.
        m_icon.paint(&p, QRect(imagePos, image), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

    if (hasText) {
        const int flags = kTextFlags;
        if (!isEnabled()) {
            // Disabled text looks engraved: a light copy one pixel right and down, then the dark
            // text on top of it.
            p.setPen(pal.color(QPalette::Light));
            p.drawText(textRect.translated(1, 1), flags, text());
            p.setPen(pal.color(QPalette::Dark));
            p.drawText(textRect, flags, text());
        } else {
            p.setPen(CurrentTextColor());
            p.drawText(textRect, flags, text());
        }
    }

    // A flat button shows its focus only if SetFlatFocus() asked for it. The rectangle is measured
    // from rect(), not r, so the black outline does not move it.
    if (focused && (!m_flat || m_flatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

}  // namespace qarvel
