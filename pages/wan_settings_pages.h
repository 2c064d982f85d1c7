#pragma once
// The five WAN settings pages: static IP, PPPoE, BigPond, PPTP and L2TP. They are one page,
// CPspWanSettings, fed by the page's row of the WAN-type table (texts, code, fields: label,
// edit, settings field, trimmed or not, rule, size) and its layout here. Every Next stores
// every field (cut to its width, valid or not), colours each label and says why beside it
// (too long for the router, or the rule), and shows the page's error text when any failed.

#include <span>
#include <string>
#include <string_view>

#include "app/psp_ex.h"
#include "setup/page_id.h"
#include "setup/wan_types.h"

namespace qarvel {

struct WizardSettings;

// The tunnel pages' IP-mode list: index 0 fixes the three address fields to "0.0.0.0".
struct IpModeSpec {
    int label = 0;
    int list = 0;
    bool emptyOnFixed = false;  // index 1 empties the address fields (else keeps their text)
};

// A settings page's layout; its type, texts and fields are its row of the WAN-type table
// (setup/wan_types.h).
struct WanPageSpec {
    PageId page;
    int templateId;
    std::span<const ControlSpec> controls;
    int message;
    int note = 0;
    IpModeSpec ipMode = {};
};

class CPspWanSettings : public CPspEx {
    Q_OBJECT

  public:
    explicit CPspWanSettings(const WanPageSpec& spec);
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    bool ValidateAndStore();
    // The IP-mode list's selection change (tunnel pages).
    void OnIpModeChanged(int index);

    const WanPageSpec& Spec() const { return m_spec; }

    const WanTypeRow& Type() const { return m_type; }

  private:
    const WanPageSpec& m_spec;
    const WanTypeRow& m_type;
    bool m_entered = false;  // the user has pressed Next here: the record holds their values
};

class CPspStaticWan : public CPspWanSettings {
  public:
    enum ControlId : int {
        kMessage = kStaticMessage,
        kAddressLabel = kStaticAddressLabel,
        kAddress = kStaticAddress,
        kMaskLabel = kStaticMaskLabel,
        kMask = kStaticMask,
        kGatewayLabel = kStaticGatewayLabel,
        kGateway = kStaticGateway,
        kDns1Label = kStaticDns1Label,
        kDns1 = kStaticDns1,
        kDns2Label = kStaticDns2Label,
        kDns2 = kStaticDns2,
        kNote = kStaticNote
    };
    CPspStaticWan();
};

// PPPoE and BigPond share one layout (templates 4011 and 4027): AccountControl.
class CPspPPPoEWan : public CPspWanSettings {
  public:
    CPspPPPoEWan();
};

class CPspBigPondWan : public CPspWanSettings {
  public:
    CPspBigPondWan();
};

class CPspPPTPWan : public CPspWanSettings {
  public:
    enum ControlId : int {
        kMessage = kPptpMessage,
        kModeLabel = kPptpModeLabel,
        kMode = kPptpMode,
        kAddressLabel = kPptpAddressLabel,
        kAddress = kPptpAddress,
        kMaskLabel = kPptpMaskLabel,
        kMask = kPptpMask,
        kGatewayLabel = kPptpGatewayLabel,
        kGateway = kPptpGateway,
        kServerLabel = kPptpServerLabel,
        kServer = kPptpServer,
        kUserLabel = kPptpUserLabel,
        kUser = kPptpUser,
        kPasswordLabel = kPptpPasswordLabel,
        kPassword = kPptpPassword
    };
    CPspPPTPWan();
};

class CPspL2TPWan : public CPspWanSettings {
  public:
    enum ControlId : int {
        kMessage = kL2tpMessage,
        kModeLabel = kL2tpModeLabel,
        kMode = kL2tpMode,
        kAddressLabel = kL2tpAddressLabel,
        kAddress = kL2tpAddress,
        kMaskLabel = kL2tpMaskLabel,
        kMask = kL2tpMask,
        kGatewayLabel = kL2tpGatewayLabel,
        kGateway = kL2tpGateway,
        kServerLabel = kL2tpServerLabel,
        kServer = kL2tpServer,
        kUserLabel = kL2tpUserLabel,
        kUser = kL2tpUser,
        kPasswordLabel = kL2tpPasswordLabel,
        kPassword = kL2tpPassword
    };
    CPspL2TPWan();
};

}  // namespace qarvel
