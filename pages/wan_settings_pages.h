#pragma once
// The WAN settings pages, one for each type of the WAN-type table that has fields. They are one
// page, CPspWanSettings, fed by the page's row of the WAN-type table (texts, code, fields:
// settings field, trimmed or not, rule, size) and by its layout here (template, controls, and the
// label and edit of each field by its key). Every Next stores every field (cut to its width,
// valid or not), colours each label and says why beside it (too long for the router, or the
// rule), and shows the page's error text when any failed.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/psp_ex.h"
#include "setup/page_id.h"
#include "setup/wan_types.h"

class QLineEdit;

namespace qarvel {

struct WizardSettings;
class CStaticText;

// The tunnel pages' IP-mode list: index 0 fixes the three address fields to "0.0.0.0".
struct IpModeSpec {
    int label = 0;
    int list = 0;
    bool emptyOnFixed = false;  // index 1 empties the address fields (else keeps their text)
};

class CPspWanSettings;

// Where a field of the type's row stands on its page.
struct FieldControls {
    std::string_view key;  // the field's key in the WAN-type row
    int label;
    int edit;
};

// A settings page's layout; its type, texts and fields are its row of the WAN-type table
// (setup/wan_types.h).
struct WanPageSpec {
    PageId page;
    int templateId;
    std::span<const ControlSpec> controls;
    int message;
    int note = 0;
    std::span<const FieldControls> fields;
    IpModeSpec ipMode = {};
    // Makes the page's own class (CPspStaticWan, ...) of this layout; null: CPspWanSettings.
    std::unique_ptr<CPspWanSettings> (*make)(const WanPageSpec&) = nullptr;
};

// Every settings page's layout, in the WAN-type table's order.
std::span<const WanPageSpec> WanPageSpecs();
const WanPageSpec* WanPageSpecOf(PageId page);

class CPspWanSettings : public CPspEx {
    Q_OBJECT

  public:
    std::vector<StatusText> StatusTexts() const override;
    // The page of this layout, whose page must have a row in the WAN-type table.
    explicit CPspWanSettings(const WanPageSpec& layout);
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override;

    bool ValidateAndStore();
    // The IP-mode list's selection change (tunnel pages).
    void OnIpModeChanged(int index);

    const WanPageSpec& Spec() const { return m_spec; }
    const WanTypeRow& Type() const { return m_type; }

    // A field's controls by its key; null when the page has no such field.
    QLineEdit* Edit(std::string_view key) const;
    CStaticText* Label(std::string_view key) const;

  private:
    const FieldControls* ControlsOf(std::string_view key) const;

    const WanPageSpec& m_spec;
    const WanTypeRow& m_type;
    bool m_entered = false;  // the user has pressed Next here: the record holds their values
};

// The settings page of a WAN type's row; null when it has no settings page or no layout.
std::unique_ptr<CPspWanSettings> MakeWanSettingsPage(const WanTypeRow& type);

// The pages by their own names, and the controls of each layout by the ids its template uses.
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
    explicit CPspStaticWan(const WanPageSpec& layout);
};

// PPPoE and BigPond share one layout (templates 4011 and 4027).
enum AccountControl : int {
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
    explicit CPspPPPoEWan(const WanPageSpec& layout);
};

class CPspBigPondWan : public CPspWanSettings {
  public:
    explicit CPspBigPondWan(const WanPageSpec& layout);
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
    explicit CPspPPTPWan(const WanPageSpec& layout);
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
    explicit CPspL2TPWan(const WanPageSpec& layout);
};

}  // namespace qarvel
