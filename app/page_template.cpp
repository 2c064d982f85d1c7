#include "app/page_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls/auto_width_combo_box.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"

namespace qarvel {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the Latin letters, rounded as dialog managers do.
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::X(int units) const {
    return units * m_baseX / 4;
}
int DialogUnits::Y(int units) const {
    return units * m_baseY / 8;
}

QFont WizardFont() {
    // Chinese text (the Traditional Chinese interface, and "繁中" in every language's list)
    // asks for the Traditional forms by name: Noto Sans CJK TC, from Debian's fonts-noto-cjk.
    // Any other CJK font is only fontconfig's fallback, often in the Simplified style.
    QFont font;
    font.setFamilies({"DejaVu Sans", "Noto Sans CJK TC", "Noto Sans TC"});
    font.setPixelSize(11);
    return font;
}

namespace {

constexpr int kOneLine = 8;  // dialog units: the height of one line of the dialog font

QWidget* CreateControl(QWidget* parent, const ControlSpec& spec) {
    const QString text = QString::fromUtf8(spec.text);
    switch (spec.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(text, parent);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::StaticText: {
            auto* label = new CStaticText(parent);
            label->setText(text);
            return label;
        }
        case ControlKind::ImageButton:
            return new CImageButton(text, parent);
        case ControlKind::PushButton:
            return new QPushButton(text, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::DropList:
        case ControlKind::AutoWidthList: {
            QComboBox* list = spec.kind == ControlKind::DropList ? new QComboBox(parent)
                                                                 : new CAutoWidthComboBox(parent);
            // A list has no menu of its own: the menu key there opens its window's.
            list->setContextMenuPolicy(Qt::NoContextMenu);
            return list;
        }
        case ControlKind::Edit:
            return new QLineEdit(text, parent);
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::ReadOnlyEdit: {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly(true);
            return edit;
        }
        case ControlKind::EtchedLine: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
    }
    return nullptr;
}

}  // namespace

void BuildControls(QWidget* parent, std::span<const ControlSpec> controls) {
    const DialogUnits units(parent->font());
    for (const ControlSpec& spec : controls) {
        QWidget* control = CreateControl(parent, spec);
        control->setObjectName(QString::number(spec.id));
        QRect place = units.Rect(spec.x, spec.y, spec.w, spec.h);
        // A drop-down list's template height includes its open list; the closed box takes
        // its own height.
        if (spec.kind == ControlKind::DropList || spec.kind == ControlKind::AutoWidthList)
            place.setHeight(control->sizeHint().height());
        // A label with room for one line centres it: a line taller than the template's (a
        // Chinese font's) then loses nothing of its glyphs at the bottom.
        if (spec.kind == ControlKind::StaticText && spec.h <= kOneLine)
            static_cast<CStaticText*>(control)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        control->setGeometry(place);
        control->setVisible(!spec.hidden);
    }
    // A label names its field: the screen reader reads it as the field's name.
    for (const ControlSpec& spec : controls)
        if (spec.label)
            if (auto* label = FindControl<QLabel>(parent, spec.label))
                label->setBuddy(FindControl<QWidget>(parent, spec.id));
}

}  // namespace qarvel
