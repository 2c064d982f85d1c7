#pragma once
// Which Internet connection the router has: the router's own WAN status first, then the dial-up
// accounts on this PC. The first Next detects and tells what was found; the next one opens
// the settings page of that type. A box lets the user choose the type by hand.

#include "app/psp_ex.h"
#include "pcnet/ras_entry_list.h"

namespace qarvel {

class CPspDetectWan : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // Controls of template 4007.
    enum ControlId : int {
        kStatus = 6008,
        kChooseMyself = 6055,
        kBitmap = 6007,
        kSelectManually = 6009,
        kIgnore = 6010,
        kRetry = 6011,
        kPicture = 6127
    };

    CPspDetectWan();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    // True when it settled a WAN type.
    bool DetectWanType();

    bool IsDetected() const { return m_bDetected; }
    // Where the dial-up accounts are read from (tests point it at their own).
    void SetPhoneBookSource(PhoneBookSource source) { m_phoneBook = std::move(source); }

  private:
    bool m_bDetected = false;
    PhoneBookSource m_phoneBook = DefaultPhoneBookSource();
};

}  // namespace qarvel
