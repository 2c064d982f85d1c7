/*
 * Runs the settings pages of the WAN types that have fields to fill in, all through one class,
 * CPspWanSettings. A WanPageSpec says where the controls are, the WAN-type row says which fields
 * exist and how to read, write and check them, and a field's key joins the two. OnSetActive fills
 * the fields from g_settings or leaves them empty; Next writes them back and checks them, and the
 * page is left only when all pass. m_entered records that Next was pressed once, after which the
 * page reopens with the record's values.
 */
#include "pages/wan_settings_pages.h"

#include <QLineEdit>
#include <array>

#include "app/controls/auto_width_combo_box.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"

namespace qarvel {
namespace {

// Gives every page class a factory of the same signature, so that a layout can hold it in .make.
// The page class must derive from CPspWanSettings and be constructible from a layout.
template <class Page>
std::unique_ptr<CPspWanSettings> Make(const WanPageSpec& layout) {
    return std::make_unique<Page>(layout);
}

// --- Static IP (template 4010) ---
using S = CPspStaticWan;
// Rows are 16 units apart, with each label one unit below the top of its edit field. The last
// value of an edit row is the id of the label that belongs to it. The note stands right of the
// second DNS field, which ends at 120 + 100 = 220.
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
// The keys must be spelled as in the WAN-type table; they are the only link between a field there
// and its two controls here.
constexpr FieldControls kStaticFields[] = {
    {"address", S::kAddressLabel, S::kAddress}, {"mask", S::kMaskLabel, S::kMask},
    {"gateway", S::kGatewayLabel, S::kGateway}, {"dns1", S::kDns1Label, S::kDns1},
    {"dns2", S::kDns2Label, S::kDns2},
};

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
// PPPoE and BigPond share this table, so the third field of either type is found only under the
// key "service".
constexpr FieldControls kAccountFields[] = {
    {"user", kAccountUserLabel, kAccountUser},
    {"password", kAccountPasswordLabel, kAccountPassword},
    {"service", kAccountThirdLabel, kAccountThird},
};

// --- PPTP (template 4012) and L2TP (template 4014): the same places, other ids. The rows
// sit 12 units higher than the original layout so that the password fits the page. ---
template <class P>
constexpr std::array<ControlSpec, 15> TunnelTemplate() {
    // Rows are 15 units apart here, and the password field ends at 123 + 12 = 135. The mode label
    // is narrower than the others but ends at the same edge, 60 + 50 = 30 + 80 = 110, so the
    // right-aligned labels line up.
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
template <class P>
constexpr std::array<FieldControls, 6> TunnelFields() {
    return {{
        {"address", P::kAddressLabel, P::kAddress},
        {"mask", P::kMaskLabel, P::kMask},
        {"gateway", P::kGatewayLabel, P::kGateway},
        {"server", P::kServerLabel, P::kServer},
        {"user", P::kUserLabel, P::kUser},
        {"password", P::kPasswordLabel, P::kPassword},
    }};
}
using P = CPspPPTPWan;
using L = CPspL2TPWan;
// Named constants rather than calls inside kLayouts: the layouts only point at these arrays, which
// therefore have to live as long as they do.
constexpr auto kPptpTemplate = TunnelTemplate<P>();
constexpr auto kL2tpTemplate = TunnelTemplate<L>();
constexpr auto kPptpFields = TunnelFields<P>();
constexpr auto kL2tpFields = TunnelFields<L>();

// A layout per settings page, in the WAN-type table's order.
constexpr WanPageSpec kLayouts[] = {
    {.page = PageId::StaticWan,
     .templateId = 4010,
     .controls = kStaticTemplate,
     .message = S::kMessage,
     .note = S::kNote,
     .fields = kStaticFields,
     .make = Make<CPspStaticWan>},
    {.page = PageId::PPPoEWan,
     .templateId = 4011,
     .controls = kAccountTemplate,
     .message = kAccountMessage,
     .note = kAccountNote,
     .fields = kAccountFields,
     .make = Make<CPspPPPoEWan>},
    {.page = PageId::PPTPWan,
     .templateId = 4012,
     .controls = kPptpTemplate,
     .message = P::kMessage,
     .fields = kPptpFields,
     .ipMode = {P::kModeLabel, P::kMode, true},
     .make = Make<CPspPPTPWan>},
    {.page = PageId::L2TPWan,
     .templateId = 4014,
     .controls = kL2tpTemplate,
     .message = L::kMessage,
     .fields = kL2tpFields,
     .ipMode = {L::kModeLabel, L::kMode, false},
     .make = Make<CPspL2TPWan>},
    {.page = PageId::BigPondWan,
     .templateId = 4027,
     .controls = kAccountTemplate,
     .message = kAccountMessage,
     .note = kAccountNote,
     .fields = kAccountFields,
     .make = Make<CPspBigPondWan>},
};

// The IP-mode list and its label, the same on both tunnel pages.
enum : uint32_t { kIpModeCaption = 120012, kIpModeDynamic = 120013, kIpModeStatic = 120014 };
// The position of the static entry in the IP-mode list. It depends on the order in which
// OnSetActive adds the entries: dynamic at 0, static at 1.
constexpr int kFixedMode = 1;

}  // namespace

std::span<const WanPageSpec> WanPageSpecs() {
    return kLayouts;
}

// Null when the page has no layout here. The pointer leads into kLayouts and stays valid for the
// whole run.
const WanPageSpec* WanPageSpecOf(PageId page) {
    for (const WanPageSpec& spec : kLayouts)
        if (spec.page == page) return &spec;
    return nullptr;
}

// Null for a type without fields or whose page has no layout, so the caller must be ready for no
// page. Every layout above names its own class; one added without .make would get the plain
// CPspWanSettings.
std::unique_ptr<CPspWanSettings> MakeWanSettingsPage(const WanTypeRow& type) {
    const WanPageSpec* spec = type.fields.empty() ? nullptr : WanPageSpecOf(type.page);
    if (!spec) return nullptr;
    return spec->make ? spec->make(*spec) : std::make_unique<CPspWanSettings>(*spec);
}

// The page must have a row in the WAN-type table, because the result of WanTypeOnPage is
// dereferenced unchecked.
CPspWanSettings::CPspWanSettings(const WanPageSpec& spec)
    : CPspEx(spec.templateId, spec.controls), m_spec(spec), m_type(*WanTypeOnPage(spec.page)) {
    SetHeaderTexts(m_type.texts.title, m_type.texts.subTitle);
}

const FieldControls* CPspWanSettings::ControlsOf(std::string_view key) const {
    for (const FieldControls& field : m_spec.fields)
        if (field.key == key) return &field;
    return nullptr;
}

// Null for a key the layout does not have. The loops over m_type.fields use the result of Edit and
// Label without a check, so a field added to a type also needs its entry in the layout's field
// table.
QLineEdit* CPspWanSettings::Edit(std::string_view key) const {
    const FieldControls* field = ControlsOf(key);
    return field ? Control<QLineEdit>(field->edit) : nullptr;
}

CStaticText* CPspWanSettings::Label(std::string_view key) const {
    const FieldControls* field = ControlsOf(key);
    return field ? Control<CStaticText>(field->label) : nullptr;
}

void CPspWanSettings::OnInitDialog() {
    UseStatusControl(m_spec.message);
    for (const WanField& field : m_type.fields) {
        Label(field.key)->SetRightAligned();
        auto* edit = Edit(field.key);
        if (field.secret) edit->setEchoMode(QLineEdit::Password);
        // Room for one more, so that a value too long is refused in words, not cut unseen.
        edit->setMaxLength(static_cast<int>(field.maxBytes) + 1);
    }
    // An id of 0 means the page has no IP-mode list; only the PPTP and L2TP layouts set one. The
    // activated signal comes from the user's choice alone, not from setCurrentIndex.
    if (m_spec.ipMode.list) {
        Control<CStaticText>(m_spec.ipMode.label)->SetRightAligned();
        connect(Control<CAutoWidthComboBox>(m_spec.ipMode.list), &QComboBox::activated, this,
                &CPspWanSettings::OnIpModeChanged);
    }
}

bool CPspWanSettings::OnSetActive() {
    BeginActivation(InteriorActivation(m_type.pageType));
    ShowResult(m_type.texts.entryText);
    if (m_spec.ipMode.list) {
        auto* list = Control<CAutoWidthComboBox>(m_spec.ipMode.list);
        // The page can be activated more than once, and without this the two entries would be
        // added again each time.
        list->clear();
        list->addItems({Text(kIpModeDynamic), Text(kIpModeStatic)});
        list->setCurrentIndex(kFixedMode);
        auto* label = Control<CStaticText>(m_spec.ipMode.label);
        label->setText(Text(kIpModeCaption) + ":");
        MarkLabel(label, true);
    }
    // A page opens with the record's values where its type says so, and every page once the
    // user has been through it in this run (Back, or Re-Setting on the store page).
    const bool stored = m_type.showStored || m_entered;
    for (const WanField& field : m_type.fields) {
        auto* label = Label(field.key);
        label->setText(Text(field.caption) + ":");
        // Takes away the mark that an earlier refused Next may have left on the label.
        MarkLabel(label, true);
        auto* edit = Edit(field.key);
        edit->setText(stored ? QString::fromLocal8Bit(field.get(g_settings).c_str()) : QString());
        edit->setEnabled(true);
    }
    // The tunnel pages' address by the provider, as it was chosen.
    if (m_spec.ipMode.list && m_entered && AddressFromProvider(m_type, g_settings)) {
        // This has to follow the loop above, which enables every field and writes its text and
        // would undo the provider's setting. The slot is called directly because setting the index
        // from code does not emit activated.
        Control<CAutoWidthComboBox>(m_spec.ipMode.list)->setCurrentIndex(0);
        OnIpModeChanged(0);
    }
    if (m_spec.note) Control<CStaticText>(m_spec.note)->setText(Text(m_type.texts.noteText) + ":");
    // Opening the page is enough to make its type the one in the record, before anything is typed
    // or Next is pressed.
    SetWanType(g_settings, m_type.code);
    return CPspEx::OnSetActive();
}

// Index 0 puts the provider text into the address fields and locks them, so that Next stores it
// like a typed value. Index 1 unlocks them; PPTP also empties them, while L2TP sets emptyOnFixed
// to false and keeps their text. The second bound stops the loop for a type with fewer fields.
void CPspWanSettings::OnIpModeChanged(int index) {
    // The first fields of a tunnel page are its address, mask and gateway.
    for (std::size_t i = 0; i < kIpModeFields && i < m_type.fields.size(); ++i) {
        auto* edit = Edit(m_type.fields[i].key);
        if (index == 0)
            edit->setText(
                QString::fromLatin1(kAddressByProvider.data(), kAddressByProvider.size()));
        else if (m_spec.ipMode.emptyOnFixed)
            edit->clear();
        edit->setEnabled(index != 0);
    }
}

// Goes through all the fields even after one has failed, so that every wrong one is marked in a
// single press.
bool CPspWanSettings::ValidateAndStore() {
    // Set before the checks, so even a refused attempt makes the page reopen with what was
    // entered.
    m_entered = true;
    bool valid = true;
    QWidget* firstRefused = nullptr;
    for (const WanField& field : m_type.fields) {
        auto* edit = Edit(field.key);
        // The trimmed text goes back into the field, so the user sees exactly what is stored and
        // checked.
        if (field.trim) edit->setText(edit->text().trimmed());
        const std::string value = LocalText(edit->text());
        // Stored before it is checked: after a refusal g_settings holds the refused value too, and
        // only staying on the page keeps the wizard from going on with it.
        field.set(g_settings, value);
        const FieldCheck check = CheckWanField(field, value);
        QString why = check.why ? Text(check.why) : QString();
        // Only the too-long text has a place for a number; it gets the field's limit in bytes.
        if (check.why == kTooLongText) why.replace("%1", QString::number(field.maxBytes));
        MarkLabel(Label(field.key), check.passes, why);
        valid = valid && check.passes;
        if (!check.passes && !firstRefused) firstRefused = edit;
    }
    // firstRefused is set whenever valid turns false, so it is not null in here.
    if (!valid) {
        ShowResult(m_type.texts.errorText);
        // The keyboard goes to the first field to correct.
        firstRefused->setFocus();
        repaint();
    }
    return valid;
}

PageStep CPspWanSettings::OnWizardNext() {
    return ValidateAndStore() ? LeaveWith() : kStay;
}

// Leaves without checking or storing. What was typed since the last Next is lost, as the next
// activation fills the fields afresh.
PageStep CPspWanSettings::OnWizardBack() {
    return LeaveWith();
}

// These constructors only pass the layout on; what sets the pages apart here is their layout and
// their row in the WAN-type table.
CPspStaticWan::CPspStaticWan(const WanPageSpec& layout) : CPspWanSettings(layout) {}
CPspPPPoEWan::CPspPPPoEWan(const WanPageSpec& layout) : CPspWanSettings(layout) {}
CPspBigPondWan::CPspBigPondWan(const WanPageSpec& layout) : CPspWanSettings(layout) {}
CPspPPTPWan::CPspPPTPWan(const WanPageSpec& layout) : CPspWanSettings(layout) {}
CPspL2TPWan::CPspL2TPWan(const WanPageSpec& layout) : CPspWanSettings(layout) {}

// The two texts this class passes to ShowResult: the entry text on activation and the error text
// after a refusal.
std::vector<StatusText> CPspWanSettings::StatusTexts() const {
    return {{m_type.texts.entryText, Text(m_type.texts.entryText)}, {m_type.texts.errorText, Text(m_type.texts.errorText)}};
}

}  // namespace qarvel
