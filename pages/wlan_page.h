#pragma once
// The wireless network: the first Next reads the router's wireless settings and shows them,
// the second checks what the user made of them and goes on to the WAN detection. A box keeps
// the router's wireless settings as they are.

#include <string>

#include "app/psp_ex.h"
#include "setup/wireless_check.h"

namespace qarvel {

class CPspWLan : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // Controls of template 4015.
    enum ControlId : int {
        kStatus = 6042,
        kKeepSettings = 6054,
        kSsidLabel = 6030,
        kSsid = 6034,
        kChannelLabel = 6031,
        kChannel = 6036,
        kSecurityLabel = 6032,
        kSecurity = 6037,
        kKeyLabel = 6033,
        kKey = 6035,
        kPicture = 6128
    };

    CPspWLan();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    // The security list's choice into the record; shows the key for every mode but none.
    void OnSecurityChanged();
    bool LoadWirelessSettings();
    bool CheckWirelessSettings();

    bool IsLoaded() const { return m_bLoaded; }

  private:
    void ShowFields(bool show);

    bool m_bLoaded = false;
    // The router the settings were read from ("address:port"), and what it held.
    std::string m_loadedFrom;
    WirelessReading m_reading;
};

}  // namespace qarvel
