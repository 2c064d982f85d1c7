#pragma once
// The choice between the guided setup and the advanced mode, as two large buttons.

#include "app/psp_ex.h"

namespace qarvel {

class CPspSetupType : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 8002.
    enum ControlId : int {
        kGuidedButton = 2100,
        kAdvancedButton = 2101,
        kGuidedText = 2102,
        kAdvancedText = 2103
    };

    CPspSetupType();
    void OnInitDialog() override;
    bool OnSetActive() override;

    void OnGuidedSetup();
    void OnAdvanced();
};

}  // namespace qarvel
