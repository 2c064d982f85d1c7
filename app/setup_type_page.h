#pragma once
// The choice between the guided setup and the advanced mode, as two large buttons.

#include "app/psp_ex.h"

namespace qarvel {

class CPspSetupType : public CPspEx {
    Q_OBJECT

  public:
    CPspSetupType();
    void OnInitDialog() override;
    bool OnSetActive() override;

    void OnGuidedSetup();
    void OnAdvanced();
};

}  // namespace qarvel
