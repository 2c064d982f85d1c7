#pragma once
// The connection type by hand: six large buttons, each opening the settings page of its type
// at once; Dynamic IP needs no settings and goes straight on to the store page.

#include "app/psp_ex.h"
#include "setup/wan_types.h"

namespace qarvel {

class CPspSelectEthernetWan : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 4008.
    enum ControlId : int {
        kMessage = 9052,
        kDynamic = kTypeButtonDynamic,
        kStatic = kTypeButtonStatic,
        kPppoe = kTypeButtonPppoe,
        kPptp = kTypeButtonPptp,
        kL2tp = kTypeButtonL2tp,
        kBigPond = kTypeButtonBigPond,
        kUnused = 9016
    };

    CPspSelectEthernetWan();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardBack() override;

    // A press of the type button with that control id.
    void OnTypeButton(int control);
};

}  // namespace qarvel
