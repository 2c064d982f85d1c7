#pragma once
// The guided path's first check: the PC has a usable address, the router answers the
// discovery, and the wizard can log in. It asks for the router's password when the factory
// one is refused, and offers to switch the PC to automatic addressing when it sits in another
// subnet and a DHCP server answers.

#include "app/psp_ex.h"
#include "setup/connectivity.h"

namespace qarvel {

class CPspConnectivity : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // Controls of template 4006.
    enum ControlId : int {
        kStatus = 6006,
        kPasswordLabel = 6049,
        kPassword = 6050,
        kUnused = 6051,
        kPicture = 6126,
        kOldPicture = 6005
    };

    CPspConnectivity();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    bool RunConnectivityCheck();

    bool IsPasswordPrompt() const { return m_bPasswordPrompt; }
    bool IsOfferingDhcp() const { return m_bOfferDhcp; }

  private:
    // The refusal, the line that says why under it, and the password field.
    void ShowPasswordPrompt(const RouterProblem& problem);
    // The check's hooks: the PC's own network, the steps shown on this page.
    ConnectivityHooks Hooks();
    // The check itself, without the busy flag and the buttons.
    // Steps 5 and 6: the root page, the factory credentials, then the typed ones.

    bool m_bPasswordPrompt = false;
    bool m_bOfferDhcp = false;
};

}  // namespace qarvel
