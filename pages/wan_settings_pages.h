#pragma once
// The five WAN settings pages: static IP, PPPoE, BigPond, PPTP and L2TP. They are one page,
// CPspWanSettings, fed by a table per page: its template, texts, codes, and its fields (label,
// edit, settings field, trimmed or not, rule). Every Next stores every field (cut to its width,
// valid or not), colours each label, and shows the page's error text when any failed.

#include <span>
#include <string>
#include <string_view>

#include "app/psp_ex.h"

namespace qarvel {

struct WizardSettings;

enum class FieldRule {
    Ipv4,
    Ipv4OrEmpty,
    SubnetMask,
    Ipv4OrHostName,
    PrintableNonEmpty,
    PrintableOrEmpty
};

struct WanField {
    int label;
    int edit;
    uint32_t caption;
    // The settings field: its text, and storing into it (cut to its width).
    std::string (*get)(const WizardSettings&);
    void (*set)(WizardSettings&, std::string_view);
    bool trim;  // leading and trailing white space removed and written back
    FieldRule rule;
    bool secret = false;  // characters hidden
};

// The tunnel pages' IP-mode list: index 0 fixes the three address fields to "0.0.0.0".
struct IpModeSpec {
    int label = 0;
    int list = 0;
    bool emptyOnFixed = false;  // index 1 empties the address fields (else keeps their text)
};

struct WanPageSpec {
    int templateId;
    std::span<const ControlSpec> controls;
    uint32_t title, subTitle, entryText, errorText;
    int32_t pageType;
    int32_t wanType;
    int message;
    std::span<const WanField> fields;
    bool showStored;  // the edits open with the record's values (else empty)
    int note = 0;
    uint32_t noteText = 0;
    IpModeSpec ipMode = {};
};

// The settings page of a WAN type; null for dynamic IP and for no type, which have none.
const WanPageSpec* WanPageSpecOf(int32_t wanType);

class CPspWanSettings : public CPspEx {
    Q_OBJECT

  public:
    explicit CPspWanSettings(const WanPageSpec& spec);
    void OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    bool ValidateAndStore();
    // The IP-mode list's selection change (tunnel pages).
    void OnIpModeChanged(int index);

    const WanPageSpec& Spec() const { return m_spec; }

  private:
    const WanPageSpec& m_spec;
};

class CPspStaticWan : public CPspWanSettings {
  public:
    enum ControlId : int {
        kMessage = 6047,
        kAddressLabel = 6011,
        kAddress = 6016,
        kMaskLabel = 6012,
        kMask = 6017,
        kGatewayLabel = 6013,
        kGateway = 6018,
        kDns1Label = 6014,
        kDns1 = 6019,
        kDns2Label = 6015,
        kDns2 = 6020,
        kNote = 6136
    };
    CPspStaticWan();
};

// PPPoE and BigPond share one layout (templates 4011 and 4027).
enum AccountControlId : int {
    kAccountMessage = 6045,
    kAccountUserLabel = 6017,
    kAccountUser = 6020,
    kAccountPasswordLabel = 6018,
    kAccountPassword = 6021,
    kAccountThirdLabel = 6019,
    kAccountThird = 6022,
    kAccountNote = 6023
};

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
        kMessage = 6046,
        kModeLabel = 6169,
        kMode = 6170,
        kAddressLabel = 6021,
        kAddress = 6022,
        kMaskLabel = 6023,
        kMask = 6027,
        kGatewayLabel = 6031,
        kGateway = 6032,
        kServerLabel = 6024,
        kServer = 6028,
        kUserLabel = 6025,
        kUser = 6029,
        kPasswordLabel = 6026,
        kPassword = 6030
    };
    CPspPPTPWan();
};

class CPspL2TPWan : public CPspWanSettings {
  public:
    enum ControlId : int {
        kMessage = 6035,
        kModeLabel = 6172,
        kMode = 6171,
        kAddressLabel = 6023,
        kAddress = 6029,
        kMaskLabel = 6024,
        kMask = 6030,
        kGatewayLabel = 6025,
        kGateway = 6031,
        kServerLabel = 6026,
        kServer = 6032,
        kUserLabel = 6027,
        kUser = 6033,
        kPasswordLabel = 6028,
        kPassword = 6034
    };
    CPspL2TPWan();
};

}  // namespace qarvel
