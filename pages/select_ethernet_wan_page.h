#pragma once
// The connection type by hand: a large button per row of the WAN-type table, each opening the
// settings page of its type at once; Dynamic IP needs no settings and goes straight on to the
// store page. The buttons are laid out from the number of rows.

#include <cstdint>

#include "app/psp_ex.h"

namespace qarvel {

class CPspSelectEthernetWan : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 4008. The type buttons' ids run from kDynamic in the table's order,
    // passing over kUnused, the template's hidden button.
    enum ControlId : int {
        kMessage = 9052,
        kDynamic = 9010,
        kStatic = 9011,
        kPppoe = 9012,
        kPptp = 9013,
        kL2tp = 9014,
        kBigPond = 9015,
        kUnused = 9016
    };
    // The button of the WAN type with that code; 0 when the table has no such row.
    static int ButtonOf(int32_t code);

    CPspSelectEthernetWan();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardBack() override;

    // A press of the type button with that control id.
    void OnTypeButton(int control);
};

}  // namespace qarvel
