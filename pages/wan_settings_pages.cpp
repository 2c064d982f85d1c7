#include "pages/wan_settings_pages.h"

#include <QLineEdit>
#include <array>
#include <type_traits>
#include <utility>

#include "app/controls/auto_width_combo_box.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// A settings field of the record, by its group and its member.
template <auto Group, auto Member>
constexpr WanField Field(int label, int edit, uint32_t caption, bool trim, FieldRule rule,
                         bool secret = false) {
    return {label,
            edit,
            caption,
            [](const WizardSettings& s) { return (s.*Group.*Member).str(); },
            [](WizardSettings& s, std::string_view v) { s.*Group.*Member = v; },
            trim,
            rule,
            secret};
}

// Each rule: its check, and what a field of it must hold, in words.
struct RuleCheck {
    FieldRule rule;
    bool (*passes)(std::string_view);
    uint32_t explained;
};
constexpr RuleCheck kRuleChecks[] = {
    {FieldRule::Ipv4, IsIpv4, 910010},
    {FieldRule::Ipv4OrEmpty, IsIpv4OrEmpty, 910011},
    {FieldRule::SubnetMask, IsSubnetMask, 910012},
    {FieldRule::Ipv4OrHostName, IsIpv4OrHostName, 910013},
    {FieldRule::PrintableNonEmpty, IsPrintableNonEmpty, 910014},
    {FieldRule::PrintableOrEmpty, IsPrintableOrEmpty, 910015},
};

const RuleCheck& CheckOf(FieldRule rule) {
    for (const auto& check : kRuleChecks)
        if (check.rule == rule) return check;
    return kRuleChecks[0];
}

constexpr auto kStaticGroup = &WizardSettings::staticWan;
constexpr auto kPppoeGroup = &WizardSettings::pppoeWan;
constexpr auto kBigPondGroup = &WizardSettings::bigPondWan;
constexpr auto kPptpGroup = &WizardSettings::pptpWan;
constexpr auto kL2tpGroup = &WizardSettings::l2tpWan;
constexpr std::string_view kNoAddress = "0.0.0.0";

// --- Static IP (template 4010) ---
using S = CPspStaticWan;
constexpr ControlSpec kStaticTemplate[] = {
    {S::kMessage, ControlKind::StaticText, 5, 5, 310, 30},
    {S::kAddressLabel, ControlKind::StaticText, 30, 41, 80, 8},
    {S::kAddress, ControlKind::Edit, 120, 40, 100, 12, "", false, S::kAddressLabel},
    {S::kMaskLabel, ControlKind::StaticText, 30, 57, 80, 8},
    {S::kMask, ControlKind::Edit, 120, 56, 100, 12, "", false, S::kMaskLabel},
    {S::kGatewayLabel, ControlKind::StaticText, 30, 73, 80, 8},
    {S::kGateway, ControlKind::Edit, 120, 72, 100, 12, "", false, S::kGatewayLabel},
    {S::kDns1Label, ControlKind::StaticText, 30, 89, 80, 8},
    {S::kDns1, ControlKind::Edit, 120, 88, 100, 12, "", false, S::kDns1Label},
    {S::kDns2Label, ControlKind::StaticText, 30, 105, 80, 8},
    {S::kDns2, ControlKind::Edit, 120, 104, 100, 12, "", false, S::kDns2Label},
    {S::kNote, ControlKind::StaticText, 224, 105, 56, 8},
};
constexpr WanField kStaticFields[] = {
    Field<kStaticGroup, &StaticWanSettings::ipAddress>(S::kAddressLabel, S::kAddress, 80006, true,
                                                       FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::subnetMask>(S::kMaskLabel, S::kMask, 80007, true,
                                                        FieldRule::SubnetMask),
    Field<kStaticGroup, &StaticWanSettings::gateway>(S::kGatewayLabel, S::kGateway, 80008, true,
                                                     FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::dns1>(S::kDns1Label, S::kDns1, 80009, true,
                                                  FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::dns2>(S::kDns2Label, S::kDns2, 80010, true,
                                                  FieldRule::Ipv4OrEmpty),
};
constexpr WanPageSpec kStaticPage = {.templateId = 4010,
                                     .controls = kStaticTemplate,
                                     .title = 80002,
                                     .subTitle = 80003,
                                     .entryText = 80004,
                                     .errorText = 80005,
                                     .pageType = 31,
                                     .wanType = kWanStatic,
                                     .message = S::kMessage,
                                     .fields = kStaticFields,
                                     .showStored = true,
                                     .note = S::kNote,
                                     .noteText = 80011};

// --- PPPoE (template 4011) and BigPond (template 4027): one layout ---
constexpr ControlSpec kAccountTemplate[] = {
    {kAccountMessage, ControlKind::StaticText, 5, 5, 310, 30},
    {kAccountUserLabel, ControlKind::StaticText, 30, 41, 80, 8},
    {kAccountUser, ControlKind::Edit, 120, 40, 100, 12, "", false, kAccountUserLabel},
    {kAccountPasswordLabel, ControlKind::StaticText, 30, 57, 80, 8},
    {kAccountPassword, ControlKind::Edit, 120, 56, 100, 12, "", false, kAccountPasswordLabel},
    {kAccountThirdLabel, ControlKind::StaticText, 30, 73, 80, 8},
    {kAccountThird, ControlKind::Edit, 120, 72, 100, 12, "", false, kAccountThirdLabel},
    {kAccountNote, ControlKind::StaticText, 224, 73, 56, 8},
};
template <auto Group>
constexpr std::array<WanField, 3> AccountFields(uint32_t firstCaption) {
    using T = std::remove_reference_t<decltype(std::declval<WizardSettings>().*Group)>;
    return {{
        Field<Group, &T::userName>(kAccountUserLabel, kAccountUser, firstCaption, false,
                                   FieldRule::PrintableNonEmpty),
        Field<Group, &T::password>(kAccountPasswordLabel, kAccountPassword, firstCaption + 1, false,
                                   FieldRule::PrintableNonEmpty, true),
        Field<Group, &T::serviceName>(kAccountThirdLabel, kAccountThird, firstCaption + 2, false,
                                      FieldRule::PrintableOrEmpty),
    }};
}
constexpr auto kPppoeFields = AccountFields<kPppoeGroup>(90006);
constexpr auto kBigPondFields = AccountFields<kBigPondGroup>(125006);
constexpr WanPageSpec kPppoePage = {.templateId = 4011,
                                    .controls = kAccountTemplate,
                                    .title = 90002,
                                    .subTitle = 90003,
                                    .entryText = 90004,
                                    .errorText = 90005,
                                    .pageType = 32,
                                    .wanType = kWanPppoe,
                                    .message = kAccountMessage,
                                    .fields = kPppoeFields,
                                    .showStored = true,
                                    .note = kAccountNote,
                                    .noteText = 90009};
constexpr WanPageSpec kBigPondPage = {.templateId = 4027,
                                      .controls = kAccountTemplate,
                                      .title = 125002,
                                      .subTitle = 125003,
                                      .entryText = 125004,
                                      .errorText = 125005,
                                      .pageType = 35,
                                      .wanType = kWanBigPond,
                                      .message = kAccountMessage,
                                      .fields = kBigPondFields,
                                      .showStored = true,
                                      .note = kAccountNote,
                                      .noteText = 125009};

// --- PPTP (template 4012) and L2TP (template 4014): the same places, other ids. The rows
// sit 12 units higher than the original layout so that the password fits the page. ---
template <class P>
constexpr std::array<ControlSpec, 15> TunnelTemplate() {
    return {{
        {P::kMessage, ControlKind::StaticText, 5, 5, 310, 24},
        {P::kModeLabel, ControlKind::StaticText, 60, 34, 50, 8},
        {P::kMode, ControlKind::AutoWidthList, 120, 33, 100, 30, "", false, P::kModeLabel},
        {P::kAddressLabel, ControlKind::StaticText, 30, 49, 80, 8},
        {P::kAddress, ControlKind::Edit, 120, 48, 100, 12, "", false, P::kAddressLabel},
        {P::kMaskLabel, ControlKind::StaticText, 30, 64, 80, 8},
        {P::kMask, ControlKind::Edit, 120, 63, 100, 12, "", false, P::kMaskLabel},
        {P::kGatewayLabel, ControlKind::StaticText, 30, 79, 80, 8},
        {P::kGateway, ControlKind::Edit, 120, 78, 100, 12, "", false, P::kGatewayLabel},
        {P::kServerLabel, ControlKind::StaticText, 30, 94, 80, 8},
        {P::kServer, ControlKind::Edit, 120, 93, 100, 12, "", false, P::kServerLabel},
        {P::kUserLabel, ControlKind::StaticText, 30, 109, 80, 8},
        {P::kUser, ControlKind::Edit, 120, 108, 100, 12, "", false, P::kUserLabel},
        {P::kPasswordLabel, ControlKind::StaticText, 30, 124, 80, 8},
        {P::kPassword, ControlKind::Edit, 120, 123, 100, 12, "", false, P::kPasswordLabel},
    }};
}
template <class P, auto Group>
constexpr std::array<WanField, 6> TunnelFields(uint32_t firstCaption) {
    using T = TunnelWanSettings;
    return {{
        Field<Group, &T::ipAddress>(P::kAddressLabel, P::kAddress, firstCaption, true,
                                    FieldRule::Ipv4),
        Field<Group, &T::subnetMask>(P::kMaskLabel, P::kMask, firstCaption + 1, true,
                                     FieldRule::SubnetMask),
        Field<Group, &T::gateway>(P::kGatewayLabel, P::kGateway, firstCaption + 2, true,
                                  FieldRule::Ipv4),
        Field<Group, &T::serverName>(P::kServerLabel, P::kServer, firstCaption + 3, false,
                                     FieldRule::Ipv4OrHostName),
        Field<Group, &T::userName>(P::kUserLabel, P::kUser, firstCaption + 4, false,
                                   FieldRule::PrintableNonEmpty),
        Field<Group, &T::password>(P::kPasswordLabel, P::kPassword, firstCaption + 5, false,
                                   FieldRule::PrintableNonEmpty, true),
    }};
}
using P = CPspPPTPWan;
using L = CPspL2TPWan;
constexpr auto kPptpTemplate = TunnelTemplate<P>();
constexpr auto kL2tpTemplate = TunnelTemplate<L>();
constexpr auto kPptpFields = TunnelFields<P, kPptpGroup>(110006);
constexpr auto kL2tpFields = TunnelFields<L, kL2tpGroup>(120006);
constexpr WanPageSpec kPptpPage = {.templateId = 4012,
                                   .controls = kPptpTemplate,
                                   .title = 110002,
                                   .subTitle = 110003,
                                   .entryText = 110004,
                                   .errorText = 110005,
                                   .pageType = 33,
                                   .wanType = kWanPptp,
                                   .message = P::kMessage,
                                   .fields = kPptpFields,
                                   .showStored = false,
                                   .ipMode = {P::kModeLabel, P::kMode, true}};
constexpr WanPageSpec kL2tpPage = {.templateId = 4014,
                                   .controls = kL2tpTemplate,
                                   .title = 120002,
                                   .subTitle = 120003,
                                   .entryText = 120004,
                                   .errorText = 120005,
                                   .pageType = 34,
                                   .wanType = kWanL2tp,
                                   .message = L::kMessage,
                                   .fields = kL2tpFields,
                                   .showStored = false,
                                   .ipMode = {L::kModeLabel, L::kMode, false}};

// The IP-mode list and its label, the same on both tunnel pages.
enum : uint32_t { kIpModeCaption = 120012, kIpModeDynamic = 120013, kIpModeStatic = 120014 };
constexpr int kFixedMode = 1;

constexpr const WanPageSpec* kPageSpecs[] = {&kStaticPage, &kPppoePage, &kBigPondPage, &kPptpPage,
                                             &kL2tpPage};

}  // namespace

const WanPageSpec* WanPageSpecOf(int32_t wanType) {
    for (const WanPageSpec* spec : kPageSpecs)
        if (spec->wanType == wanType) return spec;
    return nullptr;
}

CPspWanSettings::CPspWanSettings(const WanPageSpec& spec)
    : CPspEx(spec.templateId, spec.controls), m_spec(spec) {
    SetHeaderTexts(spec.title, spec.subTitle);
}

void CPspWanSettings::OnInitDialog() {
    UseStatusControl(m_spec.message);
    for (const WanField& field : m_spec.fields) {
        Control<CStaticText>(field.label)->SetRightAligned();
        if (field.secret) Control<QLineEdit>(field.edit)->setEchoMode(QLineEdit::Password);
    }
    if (m_spec.ipMode.list) {
        Control<CStaticText>(m_spec.ipMode.label)->SetRightAligned();
        connect(Control<CAutoWidthComboBox>(m_spec.ipMode.list), &QComboBox::activated, this,
                &CPspWanSettings::OnIpModeChanged);
    }
}

bool CPspWanSettings::OnSetActive() {
    BeginActivation(InteriorActivation(m_spec.pageType));
    ShowResult(m_spec.entryText);
    if (m_spec.ipMode.list) {
        auto* list = Control<CAutoWidthComboBox>(m_spec.ipMode.list);
        list->clear();
        list->addItems({Text(kIpModeDynamic), Text(kIpModeStatic)});
        list->setCurrentIndex(kFixedMode);
        auto* label = Control<CStaticText>(m_spec.ipMode.label);
        label->setText(Text(kIpModeCaption) + ":");
        MarkLabel(label, true);
    }
    for (const WanField& field : m_spec.fields) {
        auto* label = Control<CStaticText>(field.label);
        label->setText(Text(field.caption) + ":");
        MarkLabel(label, true);
        auto* edit = Control<QLineEdit>(field.edit);
        edit->setText(m_spec.showStored ? QString::fromLocal8Bit(field.get(g_settings).c_str())
                                        : QString());
        edit->setEnabled(true);
    }
    if (m_spec.note) Control<CStaticText>(m_spec.note)->setText(Text(m_spec.noteText) + ":");
    SetWanType(g_settings, m_spec.wanType);
    return CPspEx::OnSetActive();
}

void CPspWanSettings::OnIpModeChanged(int index) {
    // The first three fields of a tunnel page are its address, mask and gateway.
    for (std::size_t i = 0; i < 3 && i < m_spec.fields.size(); ++i) {
        auto* edit = Control<QLineEdit>(m_spec.fields[i].edit);
        if (index == 0)
            edit->setText(QString::fromLatin1(kNoAddress.data(), kNoAddress.size()));
        else if (m_spec.ipMode.emptyOnFixed)
            edit->clear();
        edit->setEnabled(index != 0);
    }
}

bool CPspWanSettings::ValidateAndStore() {
    bool valid = true;
    for (const WanField& field : m_spec.fields) {
        auto* edit = Control<QLineEdit>(field.edit);
        if (field.trim) edit->setText(edit->text().trimmed());
        field.set(g_settings, LocalText(edit->text()));
        const RuleCheck& check = CheckOf(field.rule);
        const bool passes = check.passes(field.get(g_settings));
        MarkLabel(Control<CStaticText>(field.label), passes, check.explained);
        valid = valid && passes;
    }
    if (!valid) {
        ShowResult(m_spec.errorText);
        repaint();
    }
    return valid;
}

int CPspWanSettings::OnWizardNext() {
    // A page this sheet does not hold yet leaves the sheet where it is.
    if (ValidateAndStore()) m_pSheet->SetActivePage(m_pSheet->Page(PageId::Store));
    return -1;
}

int CPspWanSettings::OnWizardBack() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::SelectEthernetWan));
    return -1;
}

CPspStaticWan::CPspStaticWan() : CPspWanSettings(kStaticPage) {}
CPspPPPoEWan::CPspPPPoEWan() : CPspWanSettings(kPppoePage) {}
CPspBigPondWan::CPspBigPondWan() : CPspWanSettings(kBigPondPage) {}
CPspPPTPWan::CPspPPTPWan() : CPspWanSettings(kPptpPage) {}
CPspL2TPWan::CPspL2TPWan() : CPspWanSettings(kL2tpPage) {}

}  // namespace qarvel
