#pragma once
// The base of every wizard page: its template of controls, its header texts, how it is left,
// red-or-black field labels, the activation steps every page takes, and
// the right-click "Version" menu.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/page_template.h"
#include "app/step_runner.h"
#include "setup/page_id.h"

class QMenu;

namespace qarvel {

class CPshMain;
class CStaticText;

// Four flags for Back, Next, Cancel and Finish; pages name the ones they set
// ({.back = true, .next = true}).
struct WizardButtons {
    bool back = false;
    bool next = false;
    bool cancel = false;
    bool finish = false;
};

// What a page does on activation before its own work, in one place for all pages.
struct PageActivation {
    WizardButtons enable;
    WizardButtons show;
    bool helpShown = false;
    bool helpEnabled = false;
    int32_t pageType = 0;
};

// The usual interior page: Back, Next and Cancel shown and enabled, Finish hidden, Help shown
// and enabled.
constexpr PageActivation InteriorActivation(int32_t pageType) {
    return {.enable = {.back = true, .next = true, .cancel = true},
            .show = {.back = true, .next = true, .cancel = true},
            .helpShown = true,
            .helpEnabled = true,
            .pageType = pageType};
}

// What a page's Next or Back came to: the page stays (its work failed, or goes on), or it is
// left with an outcome, and the program's navigation table says where that leads.
struct PageStep {
    bool leave = false;
    PageOutcome outcome = PageOutcome::Done;
};
inline constexpr PageStep kStay{};
constexpr PageStep LeaveWith(PageOutcome outcome = PageOutcome::Done) {
    return {true, outcome};
}

// The program's version as the title bar and the version box show it: "V1.0.0.1".
QString VersionText();

// A text a page's status line shows: its number (the first of a composed one) and its words.
struct StatusText {
    uint32_t id;
    QString text;
};

class CPspEx : public QWidget {
    Q_OBJECT

  public:
    // Pages with a header take 317 x 143 dialog units below it; the welcome page takes the
    // whole 317 x 193.
    CPspEx(int templateId, std::span<const ControlSpec> controls, bool hideHeader = false);
    ~CPspEx() override;

    void SetHeaderTitle(const QString& text) { m_headerTitle = text; }
    void SetHeaderSubTitle(const QString& text) { m_headerSubTitle = text; }
    // The usual constructor step: header title and subtitle by text number.
    void SetHeaderTexts(uint32_t titleId, uint32_t subTitleId);
    const QString& HeaderTitle() const { return m_headerTitle; }
    const QString& HeaderSubTitle() const { return m_headerSubTitle; }
    bool HidesHeader() const { return m_hideHeader; }
    int TemplateId() const { return m_templateId; }

    // Builds the controls and runs OnInitDialog, once, when the page is first shown.
    void EnsureCreated();

    // While a sequence runs the page is busy: no button, no Help, and Cancel is refused.
    bool IsBusy() const { return m_bBusy; }

    // The sheet calls these. Next and Back say whether the page is left and with what; no
    // page moves the sheet itself.
    virtual void OnInitDialog() {}
    virtual bool OnSetActive() { return true; }
    virtual PageStep OnWizardNext() { return LeaveWith(); }
    virtual PageStep OnWizardBack() { return LeaveWith(); }
    virtual bool OnWizardFinish() { return true; }
    // The exit question; refused without a question while the page is busy.
    virtual bool OnQueryCancel();

    template <class T>
    T* Control(int id) const {
        return FindControl<T>(this, id);
    }

    // Black, or red with why (a text number) as the label's tooltip and its description to a
    // screen reader, so that the colour is never the only sign.
    static void MarkLabel(CStaticText* label, bool valid, uint32_t why = 0);
    static void MarkLabel(CStaticText* label, bool valid, const QString& why);

    // Every text the page's status line may show, each in the longest form it takes there (a
    // failure with the line that says why, with sample arguments); the fit test shows each.
    virtual std::vector<StatusText> StatusTexts() const { return {}; }
    // Shows text in the status line as a step's result would.
    void ShowStatus(const QString& text) { ShowText(text); }

    // The right-click menu and its one command. The menu key (or Shift+F10) opens it too, at
    // the control that has the keyboard: the request goes up to the sheet, which opens it.
    std::unique_ptr<QMenu> CreateVersionMenu();
    void ShowVersionMenu(const QPoint& globalPos);
    void OnVersionCommand();

  protected:
    // Steps 1 to 5 of every activation: the sheet, the help window, the buttons, the page type.
    void BeginActivation(const PageActivation& activation);
    // A choice on the page itself (one of its big buttons) leaves it with that outcome.
    void Choose(PageOutcome outcome);

    // The one way a page runs a sequence. BeginBusy disables the four sheet buttons and Help;
    // EndBusy enables the buttons that enable names, and Help.
    void BeginBusy();
    void EndBusy(const WizardButtons& enable);
    // The control the steps are shown in (set once, in OnInitDialog).
    void UseStatusControl(int id);
    void ShowStep(uint32_t textId) { m_steps.ShowStep(textId); }
    void ShowResult(uint32_t textId) { m_steps.ShowResult(textId); }
    void ShowText(const QString& text) { m_steps.ShowText(text); }
    void AppendStatus(uint32_t textId) { m_steps.AppendStatus(textId); }
    // The hooks through which a sequence of setup/ shows its steps on this page.
    SequenceHooks StepHooks() { return m_steps.Hooks(); }
    // A sequence of the core, run as this page's steps: busy meanwhile, then the buttons that
    // enable names; a failure's text is shown last. Returns what the sequence returned.
    uint32_t RunSequence(const std::function<uint32_t(const SequenceHooks&)>& sequence,
                         const WizardButtons& enable);

    void mousePressEvent(QMouseEvent* event) override;

    CPshMain* m_pSheet = nullptr;
    bool m_bBusy = false;

  private:
    CStepRunner m_steps;
    int m_templateId;
    std::span<const ControlSpec> m_controls;
    bool m_hideHeader;
    bool m_created = false;
    QString m_headerTitle, m_headerSubTitle;
};

}  // namespace qarvel
