#pragma once
// Pages and dialogs are laid out from tables, as dialog templates are: each control has an
// id, a kind and a rectangle in dialog units, which the dialog font turns into pixels.
// Every control's object name is its id, so code finds it by number.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <span>

namespace qarvel {

enum class ControlKind {
    Static,         // plain QLabel (pictures too)
    StaticText,     // CStaticText
    ImageButton,    // CImageButton
    PushButton,     // QPushButton
    CheckBox,       // QCheckBox
    DropList,       // QComboBox
    AutoWidthList,  // CAutoWidthComboBox
    Edit,           // QLineEdit
    ReadOnlyEdit,   // QLineEdit, read-only
    GroupBox,       // QGroupBox (a frame with a caption)
    EtchedLine,     // QFrame
};

struct ControlSpec {
    int id;
    ControlKind kind;
    int x, y, w, h;  // dialog units
    const char* text = "";
    bool hidden = false;
    int label = 0;  // the label beside a field or list, which names it to a screen reader
};

// Dialog units of a font: horizontal unit = average character width / 4, vertical unit =
// character height / 8.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
    QSize Size(int w, int h) const { return {X(w), Y(h)}; }

  private:
    int m_baseX;
    int m_baseY;
};

// The font every window of the wizard uses.
QFont WizardFont();

// Creates the controls of a template as children of parent.
void BuildControls(QWidget* parent, std::span<const ControlSpec> controls);

template <class T>
T* FindControl(const QWidget* parent, int id) {
    return parent->findChild<T*>(QString::number(id));
}

}  // namespace qarvel
