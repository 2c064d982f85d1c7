#pragma once
// Every WAN type the wizard sets up, a row each: its code in the settings record, its name on
// the command line, its button on the type page, its settings page with that page's texts, and
// its fields (the settings field, the rule a value must keep, trimmed or not, secret or not).
// Detection, the type page, the settings pages, the store page's summary, the demo's tour and
// the command line all read this table; adding a type starts with a row here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "setup/page_id.h"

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

bool PassesRule(FieldRule rule, std::string_view value);
// What a value of the rule must be, in words: the text said beside a field that breaks it.
uint32_t RuleText(FieldRule rule);
// Its name where a program reads it ("ipv4", "subnet-mask", ...).
std::string_view RuleName(FieldRule rule);
// Said beside a value longer than its router field holds; %1 is that many bytes.
inline constexpr uint32_t kTooLongText = 910023;

struct WanField {
    // The field's name: the command line's option, the demo's setting.
    std::string_view key;
    // Its label's text on the settings page (the page's layout places label and edit).
    uint32_t caption;
    // The settings field: its text, and storing into it (cut to its width).
    std::string (*get)(const WizardSettings&);
    void (*set)(WizardSettings&, std::string_view);
    bool trim;  // leading and trailing white space removed and written back
    FieldRule rule;
    bool secret;  // characters hidden, never shown in a summary
    // The most the router's field holds, in bytes as sent.
    std::size_t maxBytes;
};

// Whether value (as sent) fits the field and keeps its rule; why is the text that says what
// is wrong (kTooLongText, or the rule's), 0 when it passes.
struct FieldCheck {
    bool passes = false;
    uint32_t why = 0;
};
FieldCheck CheckWanField(const WanField& field, std::string_view value);

// PPTP and L2TP: their first kIpModeFields fields (address, mask, gateway) are fixed by the
// user or left to the provider; the router is told the latter by this address in all three.
inline constexpr std::size_t kIpModeFields = 3;
inline constexpr std::string_view kAddressByProvider = "0.0.0.0";

// The texts of a type's settings page, and of its help window.
struct WanPageTexts {
    uint32_t title = 0, subTitle = 0, entryText = 0, errorText = 0, noteText = 0;
    uint32_t helpTitle = 0, helpBody = 0;
};

struct WanTypeRow {
    int32_t code;
    std::string_view name;  // the command line's and the demo's word for it
    // Its button on the type page: its text number (0: shownName, the same in every
    // language), and whether the text turns blue under the pointer.
    uint32_t buttonCaption;
    std::string_view shownName;
    bool hoverColour;
    // Its settings page; the store page for dynamic IP, which has none.
    PageId page;
    WanPageTexts texts;
    int32_t pageType;  // the page's help context: the help window shows texts.help*
    bool showStored;   // the page's edits open with the record's values (else empty)
    std::span<const WanField> fields;
    bool ipMode = false;  // its address is fixed or by the provider (kIpModeFields)
};

// Leaves the type's address, mask and gateway to the provider; whether they are left so.
void TakeAddressFromProvider(const WanTypeRow& type, WizardSettings& settings);
bool AddressFromProvider(const WanTypeRow& type, const WizardSettings& settings);

// In the type page's order.
std::span<const WanTypeRow> WanTypes();
// Null when no row has it.
const WanTypeRow* WanTypeOf(int32_t code);
const WanTypeRow* WanTypeNamed(std::string_view name);
const WanTypeRow* WanTypeOnPage(PageId page);
// The row whose settings page has that help context.
const WanTypeRow* WanTypeOfPageType(int32_t pageType);

}  // namespace qarvel
