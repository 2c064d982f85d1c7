#pragma once
// The test of the Internet connection after the router has restarted with its new settings,
// step by step; a box lets the user skip it.

#include "app/psp_ex.h"

namespace qarvel {

class CPspTestWan : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // Controls of template 4017.
    enum ControlId : int {
        kStatus = 6040,
        kSkip = 6056,
        kPicture = 6129,
        kOldPicture = 6041,
        kIgnore = 6044
    };

    CPspTestWan();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    bool TestWan();
};

}  // namespace qarvel
