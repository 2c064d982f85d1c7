#pragma once
// The page that shows what is about to be written to the router and, on Next, writes it,
// reboots the router and waits for it to come back.

#include "app/psp_ex.h"

namespace qarvel {

class SetupLock;

class CHTRichEditCtrl;

class CPspStore : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // Controls of template 4016 and the summary created beside them.
    enum ControlId : int { kStatus = 6039, kResetting = 6125, kUnused = 6053, kSummary = 10000 };

    CPspStore();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    bool StoreSettings();
    // False, after a message box that says who holds it, when another setup runs.
    bool TakeSetupLock(SetupLock& lock);
    // "Re-Setting": back to the first page that asks for settings.
    void OnResetting();

  private:
    void BuildSummary();

    CHTRichEditCtrl* m_summary = nullptr;
};

}  // namespace qarvel
