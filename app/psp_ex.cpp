/*
 * Carries the behaviour the wizard's pages share. A page is constructed with its size and control
 * specs only; the first EnsureCreated builds the controls, and BeginActivation then finds the
 * sheet through which buttons, Help and Choose work. Until that pointer is set, BeginBusy and
 * EndBusy change only the page's own flag and Choose does nothing. RunSequence brackets a sequence
 * with these two calls, and the flag they keep makes OnQueryCancel refuse while the sequence runs.
 */
#include "app/psp_ex.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include "app/about_dlg.h"
#include "app/controls/static_text.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "app/tone.h"
#include "platform/language_module.h"
#include "platform/version.h"

namespace qarvel {

namespace {
constexpr int kVersionCommand = 30001;
}  // namespace

QString VersionText() {
    return QString("V%1.%2.%3.%4")
        .arg(kProgramVersion[0])
        .arg(kProgramVersion[1])
        .arg(kProgramVersion[2])
        .arg(kProgramVersion[3]);
}

CPspEx::CPspEx(int templateId, std::span<const ControlSpec> controls, bool hideHeader)
    : m_templateId(templateId), m_controls(controls), m_hideHeader(hideHeader) {
    setObjectName(QString("page%1").arg(templateId));
    setFont(WizardFont());
    // The units are taken from font(), so the wizard font has to be set before this line or the
    // page gets a size that does not match its text.
    const DialogUnits units(font());
    setFixedSize(units.Size(317, hideHeader ? 193 : 143));
}

CPspEx::~CPspEx() = default;

void CPspEx::SetHeaderTexts(uint32_t titleId, uint32_t subTitleId) {
    SetHeaderTitle(Text(titleId));
    SetHeaderSubTitle(Text(subTitleId));
}

void CPspEx::EnsureCreated() {
    if (m_created) return;
    // Set before the work, so a nested call from OnInitDialog returns at once instead of building
    // the controls twice. The controls come first because OnInitDialog looks them up by id.
    m_created = true;
    BuildControls(this, m_controls);
    OnInitDialog();
}

bool CPspEx::OnQueryCancel() {
    if (m_bBusy) return false;
    return ConfirmExit();
}

void CPspEx::BeginBusy() {
    m_bBusy = true;
    if (!m_pSheet) return;
    m_pSheet->EnableWizardButtons(false, false, false, false);
    m_pSheet->EnableHelpButton(false);
}

void CPspEx::EndBusy(const WizardButtons& enable) {
    m_bBusy = false;
    if (!m_pSheet) return;
    m_pSheet->EnableWizardButtons(enable.back, enable.next, enable.cancel, enable.finish);
    m_pSheet->EnableHelpButton(true);
    // Only the active page asks for the focus, and only after the buttons are enabled again, since
    // a disabled button cannot take it.
    if (m_pSheet->GetActivePage() == this) m_pSheet->KeepFocusOnPage();
}

uint32_t CPspEx::RunSequence(const std::function<uint32_t(const SequenceHooks&)>& sequence,
                             const WizardButtons& enable) {
    BeginBusy();
    const uint32_t result = sequence(m_steps.Hooks());
    // A failure's text replaces the last step before the buttons come back; on success the last
    // text shown by the sequence stays.
    if (result != kSequencePassed) ShowResult(result);
    EndBusy(enable);
    return result;
}

void CPspEx::UseStatusControl(int id) {
    auto* status = Control<CStaticText>(id);
    // The first line's accents (Ä, É) rise above the font's ascent: room for them.
    status->setContentsMargins(0, 2, 0, 0);
    m_steps.Attach(status);
}

void CPspEx::MarkLabel(CStaticText* label, bool valid, uint32_t why) {
    MarkLabel(label, valid, why ? Text(why) : QString());
}

void CPspEx::MarkLabel(CStaticText* label, bool valid, const QString& why) {
    label->SetTextColor(valid ? QColor() : ToneColour(Tone::Bad, label->palette()));
    const QString reason = valid ? QString() : why;
    label->setToolTip(reason);
    label->setAccessibleDescription(reason);
    // The reason also goes to the field the label belongs to, because that is where the keyboard
    // focus lands. A valid field gets an empty string, which clears an earlier reason.
    if (QWidget* field = label->buddy()) field->setAccessibleDescription(reason);
}

void CPspEx::BeginActivation(const PageActivation& a) {
    // Null when the page's top-level window is not a CPshMain; the button steps are then skipped,
    // but the page type is still set.
    m_pSheet = qobject_cast<CPshMain*>(window());
    HideHelpWindow();
    if (m_pSheet) {
        m_pSheet->EnableWizardButtons(a.enable.back, a.enable.next, a.enable.cancel,
                                      a.enable.finish);
        m_pSheet->ShowWizardButtons(a.show.back, a.show.next, a.show.cancel, a.show.finish);
        m_pSheet->ShowAndEnableHelpButton(a.helpShown, a.helpEnabled);
    }
    SetPageType(a.pageType);
}

void CPspEx::Choose(PageOutcome outcome) {
    if (m_pSheet) m_pSheet->Leave(this, PageMove::Choice, outcome);
}

std::unique_ptr<QMenu> CPspEx::CreateVersionMenu() {
    // The page is the parent, yet the returned pointer owns the menu: whichever caller holds it
    // deletes it, and the menu then leaves the page's children by itself.
    auto menu = std::make_unique<QMenu>(this);
    QAction* version = menu->addAction("Version");
    version->setData(kVersionCommand);
    connect(version, &QAction::triggered, this, &CPspEx::OnVersionCommand);
    return menu;
}

void CPspEx::OnVersionCommand() {
    CAbout about(window());
    about.exec();
}

void CPspEx::ShowVersionMenu(const QPoint& globalPos) {
    const auto menu = CreateVersionMenu();
    menu->exec(globalPos);
}

void CPspEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) ShowVersionMenu(QCursor::pos());
    QWidget::mousePressEvent(event);
}

}  // namespace qarvel
