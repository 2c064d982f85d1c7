/*
 * Shows the wizard's message boxes and one-line prompts, built from two control templates, and
 * answers with a kId value. The constructors only decode the flags and keep the texts; DoModal
 * calls Prepare, which builds and arranges the controls, and then either takes an answer queued
 * through modal_seam or runs exec(). Buttons and keys end in Finish, which stores the result that
 * DoModal returns. A prompt also leaves its text in the global g_szInputText, which the next
 * prompt overwrites.
 */
#include "app/msg_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/page_template.h"
#include "app/text.h"
#include "app/tone.h"
#include "platform/language_module.h"
#include "router/fixed_text.h"

namespace qarvel {

// Outlives the dialog, so the caller reads the typed text here after DoModal; copy it before
// another prompt opens.
char g_szInputText[kInputTextSize];

namespace {

enum ButtonSet {
    kSetOk = kButtonsOk,
    kSetOkCancel = kButtonsOkCancel,
    kSetYesNoCancel = kButtonsYesNoCancel,
    kSetYesNo = kButtonsYesNo,
    kSetRetryCancel = kButtonsRetryCancel
};

// Captions and results run in parallel by button index. Only the first count buttons are shown;
// the other entries are padding.
struct ButtonSetInfo {
    int set;
    int count;
    const char* captions[3];
    int results[3];
};
constexpr ButtonSetInfo kButtonSets[] = {
    {kSetOk, 1, {"&OK", "", ""}, {kIdOk, 0, 0}},
    {kSetOkCancel, 2, {"&OK", "&Cancel", ""}, {kIdOk, kIdCancel, 0}},
    {kSetYesNoCancel, 3, {"&Yes", "&No", "&Cancel"}, {kIdYes, kIdNo, kIdCancel}},
    {kSetYesNo, 2, {"&Yes", "&No", ""}, {kIdYes, kIdNo, 0}},
    {kSetRetryCancel, 2, {"&Retry", "&Cancel", ""}, {kIdRetry, kIdCancel, 0}},
};

// An unknown set gets the first row, so the row with OK alone must stay first.
const ButtonSetInfo& SetInfo(int set) {
    for (const auto& info : kButtonSets)
        if (info.set == set) return info;
    return kButtonSets[0];
}

struct IconKind {
    uint32_t flag;
    int iconId;
};
constexpr IconKind kIcons[] = {
    {kIconStop, 812}, {kIconQuestion, 813}, {kIconWarning, 811}, {kIconInformation, 810}};

// Template 800, the message box; template 910, the prompt, adds an edit box.
constexpr int kInputEdit = 911;
constexpr ControlSpec kMessageTemplate[] = {
    {801, ControlKind::ImageButton, 7, 7, 25, 23},   {805, ControlKind::StaticText, 37, 7, 147, 54},
    {802, ControlKind::PushButton, 23, 65, 44, 16},  {803, ControlKind::PushButton, 73, 65, 44, 16},
    {804, ControlKind::PushButton, 123, 65, 44, 16},
};
// The buttons sit where the message box has them, so Prepare lays out both alike. The text is 40
// high instead of 54, ending at 47 where the edit box starts.
constexpr ControlSpec kInputTemplate[] = {
    {912, ControlKind::ImageButton, 7, 7, 25, 23},
    {913, ControlKind::StaticText, 37, 7, 147, 40},
    {kInputEdit, ControlKind::Edit, 37, 47, 122, 12, "", false, 913},
    {914, ControlKind::PushButton, 23, 65, 44, 16},
    {915, ControlKind::PushButton, 73, 65, 44, 16},
    {916, ControlKind::PushButton, 123, 65, 44, 16},
};
constexpr int kTemplateWidth = 190;
constexpr int kTemplateHeight = 86;

struct QueuedAnswer {
    int result;
    std::string input;
};
std::deque<QueuedAnswer>& Queue() {
    static std::deque<QueuedAnswer> queue;
    return queue;
}
std::vector<modal_seam::Shown>& AnsweredList() {
    static std::vector<modal_seam::Shown> list;
    return list;
}

// Empty until LoadExitTexts has run.
QString g_exitTexts[5];
bool g_reportAnswers = false;

}  // namespace

namespace modal_seam {
void QueueAnswer(int result, const std::string& input) {
    Queue().push_back({result, input});
}
bool HasAnswers() {
    return !Queue().empty();
}
// Reporting, once turned on by QueueFromEnvironment, stays on.
void Clear() {
    Queue().clear();
    AnsweredList().clear();
}
const std::vector<Shown>& Answered() {
    return AnsweredList();
}
void QueueFromEnvironment() {
    // secure_getenv gives null in a process started with raised rights, such as a set-user-id one,
    // so the variable has no effect there.
    const char* answers = secure_getenv("QARVEL_MODAL_ANSWERS");
    if (!answers) return;
    // Each entry is a result number: "6, 7" queues 6 and then 7. Text that is no number becomes 0.
    for (const QString& answer : QString(answers).split(',', Qt::SkipEmptyParts))
        QueueAnswer(answer.trimmed().toInt());
    // Also turned on by a variable that is set but holds no answers; the boxes then open as usual
    // while events are reported.
    g_reportAnswers = true;
}
void Report(const char* what) {
    if (g_reportAnswers) std::fprintf(stderr, "event: %s\n", what);
}
}  // namespace modal_seam

QWidget* DialogOwner() {
    // An open modal dialog comes first, since a new box must go over it. With no active window
    // either, the result is null and the box has no parent.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    // A tool window (Help) is the wizard's: a box opened from it goes over the wizard.
    while (active && active->windowType() == Qt::Tool && active->parentWidget())
        active = active->parentWidget()->window();
    return active;
}

CMsgDlg::CMsgDlg(const QString& caption, const QString& text, uint32_t flags)
    : CMsgDlg(caption, text, flags, std::nullopt) {}

CMsgDlg::CMsgDlg(const QString& caption, const QString& text, uint32_t flags, const QString& first,
                 const QString& second, const QString& third)
    : CMsgDlg(caption, text, flags, std::array{first, second, third}) {}

CMsgDlg::CMsgDlg(const QString& caption, const QString& text, uint32_t flags,
                 const Captions& captions)
    : QDialog(DialogOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_caption(caption),
      m_text(text) {

    // Values outside the accepted ones fall back: OK only, the information icon, the first
    // button as default.
    const int set = static_cast<int>(flags & kButtonsMask);
    m_buttonSet = (set == kSetOkCancel || set == kSetYesNoCancel || set == kSetYesNo ||
                   set == kSetRetryCancel)
                      ? set
                      : kSetOk;
    m_iconId = 810;
    for (const auto& icon : kIcons)
        if ((flags & kIconMask) == icon.flag) m_iconId = icon.iconId;
    const uint32_t def = flags & kDefaultMask;
    // An index only; Prepare checks whether the button set has that many buttons.
    m_defaultButton = def == kDefaultSecond ? 1 : def == kDefaultThird ? 2 : 0;

    for (int i = 0; i < 3; ++i)
        m_captions[i] = captions ? (*captions)[static_cast<std::size_t>(i)]
                                 : QString::fromUtf8(SetInfo(m_buttonSet).captions[i]);
    // Kept as given, before any fallback, for the record DoModal makes of an answered box.
    m_flags = flags;
    setFont(WizardFont());
    setModal(true);
}

// Valid only after Prepare, which fills m_pushIds.
QPushButton* CMsgDlg::PushButton(int index) const {
    return FindControl<QPushButton>(this, m_pushIds[index]);
}

// Runs from DoModal rather than the constructor, so IsPrompt and m_password count as they stand
// when the box opens. The flag keeps the controls from being built twice.
void CMsgDlg::Prepare() {
    if (m_prepared) return;
    m_prepared = true;
    const bool input = IsPrompt();
    m_pushIds[0] = input ? 914 : 802;
    m_pushIds[1] = input ? 915 : 803;
    m_pushIds[2] = input ? 916 : 804;
    m_textId = input ? 913 : 805;
    m_iconButtonId = input ? 912 : 801;
    if (input)
        BuildControls(this, kInputTemplate);
    else
        BuildControls(this, kMessageTemplate);
    const DialogUnits units(font());
    setFixedSize(units.Size(kTemplateWidth, kTemplateHeight));

    if (input) {
        // Emptied first, so that a cancelled prompt does not leave the previous prompt's text
        // behind.
        g_szInputText[0] = '\0';
        QLineEdit* edit = FindControl<QLineEdit>(this, kInputEdit);
        edit->setEchoMode(m_password ? QLineEdit::Password : QLineEdit::Normal);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, ToneColour(Tone::Accent, pal, QPalette::Base));
        edit->setPalette(pal);
    }
    setWindowTitle(m_caption);
    auto* message = FindControl<CStaticText>(this, m_textId);
    message->setText(m_text);
    // The text can be selected and copied (an address to open by hand, for one).
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stands as the answer if exec() ends without a call of Finish.
    m_result = kIdCancel;

    auto* icon = FindControl<CImageButton>(this, m_iconButtonId);
    icon->SetIcon(LoadIconById(m_iconId));
    icon->SetFlat(true);
    icon->SetDrawBorder(false);
    icon->DrawTransparent();
    icon->SetInactive(true);
    icon->setAccessibleName(Text(ArtworkNameText(m_iconId)));

    const ButtonSetInfo& info = SetInfo(m_buttonSet);
    const int centre = width() / 2;
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = PushButton(i);
        button->hide();
        // In a QDialog push buttons are auto-default, and Enter could click one without the focus;
        // keyPressEvent decides that instead.
        button->setAutoDefault(false);
        button->setText(m_captions[i]);
        connect(button, &QPushButton::clicked, this, [this, i] { OnButton(i); });
    }
    if (info.count == 1) {
        QPushButton* first = PushButton(0);
        first->move(centre - first->width() / 2, first->y());
    } else if (info.count == 2) {
        // Moves the pair to the middle. In template units the centre is 95 and the first button's
        // is 45, so the shift is 25: the buttons go from 23 and 73 to 48 and 98, spanning 48 to
        // 142. Three buttons are centred by the template already.
        const int shift = (centre - PushButton(0)->geometry().center().x()) / 2;
        for (int i = 0; i < 2; ++i)
            PushButton(i)->move(PushButton(i)->x() + shift, PushButton(i)->y());
    }
    for (int i = 0; i < info.count; ++i) PushButton(i)->show();

    // The default button is reached by tabbing forward from the first control that takes
    // the focus, as the flags ask.
    QList<QWidget*> chain;
    if (input) chain << FindControl<QLineEdit>(this, kInputEdit);
    for (int i = 0; i < info.count; ++i) chain << PushButton(i);
    // Steps count from the start of the chain, where a prompt has its edit box: kDefaultSecond
    // puts the focus on the second button of a message box, but on the first button of a prompt. A
    // default the set has no button for counts as 0, so kDefaultThird with Yes and No starts on
    // Yes.
    const int steps =
        (m_defaultButton == 1 && info.count >= 2) || (m_defaultButton == 2 && info.count == 3)
            ? m_defaultButton
            : 0;
    chain.value(std::min<int>(steps, static_cast<int>(chain.size()) - 1))->setFocus();
}

QLineEdit* CInputDlg::Edit() const {
    return FindControl<QLineEdit>(this, kInputEdit);
}

void CMsgDlg::Finish(int result) {
    // Stored before done() ends exec(), because DoModal returns m_result and not exec()'s value.
    m_result = result;
    done(result);
}

// The same index means different answers by set: 1 is kIdCancel for OK and Cancel, but kIdNo for
// Yes and No.
void CMsgDlg::OnButton(int index) {
    Finish(SetInfo(m_buttonSet).results[index]);
}

void CMsgDlg::keyPressEvent(QKeyEvent* event) {
    // Enter presses the button that has the focus. With the focus elsewhere it is swallowed, not
    // passed on to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (int i = 0; i < 3; ++i)
            if (focusWidget() == PushButton(i)) return OnButton(i);
        return;
    }
    // Gives kIdCancel even for sets without a Cancel button, so callers of a Yes and No box must
    // expect a third answer.
    if (event->key() == Qt::Key_Escape) return Finish(kIdCancel);
    QDialog::keyPressEvent(event);
}

int CMsgDlg::DoModal() {
    Prepare();
    // With an answer queued the box is never run. Prepare has still built it, so the button texts
    // recorded are those a user would see.
    if (modal_seam::HasAnswers()) {
        // A copy, since pop_front destroys the queued entry.
        const auto answer = Queue().front();
        Queue().pop_front();
        std::vector<QString> buttons;
        for (int i = 0; i < SetInfo(m_buttonSet).count; ++i)
            buttons.push_back(PushButton(i)->text());
        AnsweredList().push_back({m_caption, m_text, m_flags, buttons});
        if (g_reportAnswers)
            std::fprintf(stderr, "dialog: %s | %s\n", qPrintable(m_caption),
                         qPrintable(QString(m_text).replace('\n', ' ')));
        if (IsPrompt()) {
            // The queued text goes through the edit box and the first button, so it reaches
            // g_szInputText cut as typed text is. With another result than kIdOk the buffer stays
            // empty.
            FindControl<QLineEdit>(this, kInputEdit)->setText(QString::fromLocal8Bit(answer.input));
            if (answer.result == kIdOk) OnButton(0);
        }
        // Returned as queued, even if the set has no button with that result.
        return answer.result;
    }
    exec();
    return m_result;
}

CInputDlg::CInputDlg(const QString& caption, const QString& text, uint32_t flags)
    : CMsgDlg(caption, text, flags, std::nullopt) {}

CInputDlg::CInputDlg(const QString& caption, const QString& text, uint32_t flags,
                     const QString& first, const QString& second, const QString& third)
    : CMsgDlg(caption, text, flags, std::array{first, second, third}) {}

void CInputDlg::TransferText() {
    const QByteArray bytes = Edit()->text().toLocal8Bit();
    // The limit is in bytes, not characters, and leaves one byte for the closing zero.
    const std::size_t n =
        Utf8CutLength(std::string_view(bytes.constData(), bytes.size()), kInputTextSize - 1);
    std::memcpy(g_szInputText, bytes.constData(), n);
    g_szInputText[n] = '\0';
}

void CInputDlg::OnButton(int index) {
    // Only the first button hands over the text, whatever its caption, and does so before the base
    // class closes the dialog.
    if (index == 0) TransferText();
    CMsgDlg::OnButton(index);
}

void CInputDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is OK whatever the buttons say.
        TransferText();
        // Goes past OnButton, so the answer is kIdOk even with the focus on Cancel or a first
        // button that stands for Yes.
        return Finish(kIdOk);
    }
    CMsgDlg::keyPressEvent(event);
}

int ShowMessage(const QString& caption, const QString& text, uint32_t flags) {
    CMsgDlg dialog(caption, text, flags);
    return dialog.DoModal();
}

int ShowMessageEx(const QString& caption, const QString& text, uint32_t flags, const QString& first,
                  const QString& second, const QString& third) {
    CMsgDlg dialog(caption, text, flags, first, second, third);
    return dialog.DoModal();
}

// Must run before ConfirmExit. Texts 10010 to 10014 are, in order, the caption, the question and
// the three button captions.
void LoadExitTexts() {
    for (int i = 0; i < 5; ++i) g_exitTexts[i] = Caption(static_cast<uint32_t>(10010 + i));
}

// Only Yes gives true; No, Cancel and Escape all keep the wizard open.
bool ConfirmExit() {
    // No is the default: Escape then Enter never quits by accident.
    return ShowMessageEx(g_exitTexts[0], g_exitTexts[1], kIconInformation | kButtonsYesNoCancel | kDefaultSecond,
                         g_exitTexts[2], g_exitTexts[3],
                         g_exitTexts[4]) == kIdYes;
}

}  // namespace qarvel
