/*
 * Holds the constant tables that describe the WAN types, and the lookups and checks that work on
 * them. A WanTypeRow points to its array of WanField entries, and each entry reaches into a
 * WizardSettings record through its get and set functions, so callers can handle the fields of
 * different types in one way. A field's rule leads through kRuleChecks to the check itself, its
 * explanation and its name. The tables are never changed; what a user enters lives only in the
 * record passed in.
 */
#include "setup/wan_types.h"

#include <array>
#include <type_traits>
#include <utility>

#include "router/settings.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// Each rule: its check, what a field of it must hold in words, and its name.
struct RuleCheck {
    // The key CheckOf searches by; a rule should stand in one row only, since the first match is
    // taken.
    FieldRule rule;
    bool (*passes)(std::string_view);
    uint32_t explained;
    std::string_view name;
};
// A new FieldRule needs a row here, or CheckOf treats its fields as plain IPv4 addresses.
constexpr RuleCheck kRuleChecks[] = {
    {FieldRule::Ipv4, IsIpv4, 910010, "ipv4"},
    {FieldRule::Ipv4OrEmpty, IsIpv4OrEmpty, 910011, "ipv4-or-empty"},
    {FieldRule::SubnetMask, IsSubnetMask, 910012, "subnet-mask"},
    {FieldRule::Ipv4OrHostName, IsIpv4OrHostName, 910013, "ipv4-or-host-name"},
    {FieldRule::PrintableNonEmpty, IsPrintableNonEmpty, 910014, "printable-not-empty"},
    {FieldRule::PrintableOrEmpty, IsPrintableOrEmpty, 910015, "printable"},
};

const RuleCheck& CheckOf(FieldRule rule) {
    for (const auto& check : kRuleChecks)
        if (check.rule == rule) return check;
    // Reached only for a rule without a row; returning the first row keeps the reference valid.
    return kRuleChecks[0];
}

// A settings field of the record, by its group and its member.
template <auto Group, auto Member>
constexpr WanField Field(std::string_view key, uint32_t caption, bool trim, FieldRule rule,
                         bool secret = false) {
    using Text = std::remove_reference_t<decltype(std::declval<WizardSettings>().*Group.*Member)>;
    // Group and Member are template arguments, so the two lambdas capture nothing and convert to
    // the plain function pointers WanField holds. The length limit is read from the record's own
    // field type, so it follows when that type's width changes.
    return {key,
            caption,
            [](const WizardSettings& s) { return (s.*Group.*Member).str(); },
            [](WizardSettings& s, std::string_view v) { s.*Group.*Member = v; },
            trim,
            rule,
            secret,
            Text::kMaxLength};
}

constexpr auto kStaticGroup = &WizardSettings::staticWan;
// Only dns2 may stay empty; the other four need a value before they pass.
constexpr WanField kStaticFields[] = {
    Field<kStaticGroup, &StaticWanSettings::ipAddress>("address", 80006, true, FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::subnetMask>("mask", 80007, true, FieldRule::SubnetMask),
    Field<kStaticGroup, &StaticWanSettings::gateway>("gateway", 80008, true, FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::dns1>("dns1", 80009, true, FieldRule::Ipv4),
    Field<kStaticGroup, &StaticWanSettings::dns2>("dns2", 80010, true, FieldRule::Ipv4OrEmpty),
};

// PPPoE and BigPond: user name, password and service name.
template <auto Group>
constexpr std::array<WanField, 3> AccountFields(uint32_t firstCaption) {
    using T = std::remove_reference_t<decltype(std::declval<WizardSettings>().*Group)>;
    // Captions are numbered in a row from the first: 90006 gives 90006 for the user name, 90007
    // for the password and 90008 for the service name. Nothing here is trimmed, since a space at
    // either end may belong to the account.
    return {{
        Field<Group, &T::userName>("user", firstCaption, false, FieldRule::PrintableNonEmpty),
        Field<Group, &T::password>("password", firstCaption + 1, false,
                                   FieldRule::PrintableNonEmpty, true),
        Field<Group, &T::serviceName>("service", firstCaption + 2, false,
                                      FieldRule::PrintableOrEmpty),
    }};
}
constexpr auto kPppoeFields = AccountFields<&WizardSettings::pppoeWan>(90006);
constexpr auto kBigPondFields = AccountFields<&WizardSettings::bigPondWan>(125006);

// PPTP and L2TP: the same fields. The first three are the address, mask and gateway that the
// page's IP mode fixes or frees.
template <auto Group>
constexpr std::array<WanField, 6> TunnelFields(uint32_t firstCaption) {
    using T = TunnelWanSettings;
    // Address, mask and gateway must stay the first kIpModeFields entries, because
    // TakeAddressFromProvider and AddressFromProvider find them by position. Captions run on from
    // the first, so 110006 makes the password's 110011.
    return {{
        Field<Group, &T::ipAddress>("address", firstCaption, true, FieldRule::Ipv4),
        Field<Group, &T::subnetMask>("mask", firstCaption + 1, true, FieldRule::SubnetMask),
        Field<Group, &T::gateway>("gateway", firstCaption + 2, true, FieldRule::Ipv4),
        Field<Group, &T::serverName>("server", firstCaption + 3, false, FieldRule::Ipv4OrHostName),
        Field<Group, &T::userName>("user", firstCaption + 4, false, FieldRule::PrintableNonEmpty),
        Field<Group, &T::password>("password", firstCaption + 5, false,
                                   FieldRule::PrintableNonEmpty, true),
    }};
}
constexpr auto kPptpFields = TunnelFields<&WizardSettings::pptpWan>(110006);
constexpr auto kL2tpFields = TunnelFields<&WizardSettings::l2tpWan>(120006);

// The order of the rows is the order WanTypes hands out. The fields spans refer to the constant
// arrays above, which last as long as the program. Rows that leave out ipMode get false.
constexpr WanTypeRow kWanTypes[] = {
    {.code = kWanDynamic,
     .name = "dynamic",
     .buttonCaption = 70005,
     .shownName = {},
     .hoverColour = false,
     .page = PageId::Store,
     .texts = {},
     .pageType = 0,
     .showStored = false,
     .fields = {}},
    {.code = kWanStatic,
     .name = "static",
     .buttonCaption = 70006,
     .shownName = {},
     .hoverColour = true,
     .page = PageId::StaticWan,
     .texts = {80002, 80003, 80004, 80005, 80011, 220012, 220013},
     .pageType = 31,
     .showStored = true,
     .fields = kStaticFields},
    {.code = kWanPppoe,
     .name = "pppoe",
     .buttonCaption = 0,
     .shownName = "PPPoE",
     .hoverColour = true,
     .page = PageId::PPPoEWan,
     .texts = {90002, 90003, 90004, 90005, 90009, 220014, 220015},
     .pageType = 32,
     .showStored = true,
     .fields = kPppoeFields},
    {.code = kWanPptp,
     .name = "pptp",
     .buttonCaption = 0,
     .shownName = "PPTP",
     .hoverColour = true,
     .page = PageId::PPTPWan,
     .texts = {110002, 110003, 110004, 110005, 0, 220016, 220017},
     .pageType = 33,
     .showStored = false,
     .fields = kPptpFields,
     .ipMode = true},
    {.code = kWanL2tp,
     .name = "l2tp",
     .buttonCaption = 0,
     .shownName = "L2TP",
     .hoverColour = true,
     .page = PageId::L2TPWan,
     .texts = {120002, 120003, 120004, 120005, 0, 220018, 220019},
     .pageType = 34,
     .showStored = false,
     .fields = kL2tpFields,
     .ipMode = true},
    {.code = kWanBigPond,
     .name = "bigpond",
     .buttonCaption = 0,
     .shownName = "BigPond",
     .hoverColour = true,
     .page = PageId::BigPondWan,
     .texts = {125002, 125003, 125004, 125005, 125009, 220036, 220037},
     .pageType = 35,
     .showStored = true,
     .fields = kBigPondFields},
};

// Returns the first row the match accepts, as a pointer into the constant table; it stays valid
// for the whole run and the caller must not free it.
template <class Match>
const WanTypeRow* Find(Match match) {
    for (const WanTypeRow& type : kWanTypes)
        if (match(type)) return &type;
    return nullptr;
}

}  // namespace

bool PassesRule(FieldRule rule, std::string_view value) {
    return CheckOf(rule).passes(value);
}

uint32_t RuleText(FieldRule rule) {
    return CheckOf(rule).explained;
}

std::string_view RuleName(FieldRule rule) {
    return CheckOf(rule).name;
}

void TakeAddressFromProvider(const WanTypeRow& type, WizardSettings& settings) {
    // Types without an IP mode are left alone: their first fields can be something else, such as
    // the PPPoE user name and password, which the loop would overwrite.
    if (!type.ipMode) return;
    for (std::size_t i = 0; i < kIpModeFields; ++i) type.fields[i].set(settings, kAddressByProvider);
}

bool AddressFromProvider(const WanTypeRow& type, const WizardSettings& settings) {
    // The first field, the address, decides for all three, as TakeAddressFromProvider writes them
    // together. The test of ipMode comes first because the dynamic row has no fields, and front()
    // on an empty span is undefined.
    return type.ipMode && type.fields.front().get(settings) == kAddressByProvider;
}

FieldCheck CheckWanField(const WanField& field, std::string_view value) {
    // What does not fit is refused, not cut: a cut value would be checked and stored as if
    // the user had typed it.
    if (value.size() > field.maxBytes) return {false, kTooLongText};
    if (!PassesRule(field.rule, value)) return {false, RuleText(field.rule)};
    return {true, 0};
}

std::span<const WanTypeRow> WanTypes() {
    return kWanTypes;
}

const WanTypeRow* WanTypeOf(int32_t code) {
    return Find([code](const WanTypeRow& t) { return t.code == code; });
}

const WanTypeRow* WanTypeNamed(std::string_view name) {
    return Find([name](const WanTypeRow& t) { return t.name == name; });
}

const WanTypeRow* WanTypeOnPage(PageId page) {
    // The dynamic row names the store page without being set up there, so rows without fields are
    // passed over and PageId::Store gives null.
    return Find([page](const WanTypeRow& t) { return t.page == page && !t.fields.empty(); });
}

const WanTypeRow* WanTypeOfPageType(int32_t pageType) {
    // Page type 0 belongs to the dynamic row, which has no settings page; the test of fields makes
    // 0 give null.
    return Find([pageType](const WanTypeRow& t) { return t.pageType == pageType && !t.fields.empty(); });
}

}  // namespace qarvel
