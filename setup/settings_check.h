#pragma once
// After the router's restart: what its status pages show of the settings just written, field
// by field, compared with what was written. A router that quietly kept an old value is a
// failure that names the field and both values, never a success; a field the router's pages
// do not show is said to be not checked; pages that cannot be read confirm nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvel {

struct WizardSettings;

// One field written to the router and what its pages show of it.
struct FieldReading {
    std::string field;  // fixed English: "wireless.ssid", "wan.gateway", ...
    uint32_t label = 0;  // the field's label text
    bool secret = false;  // a key or password: its values are never shown
    std::string written;
    std::optional<std::string> read;  // nothing: the router does not show it (not checked)

    bool Checked() const { return read.has_value(); }
    // A value as it may be shown: a secret's as one asterisk a character.
    std::string Shown(const std::string& value) const {
        return secret ? std::string(value.size(), '*') : value;
    }
    bool Differs() const { return read && *read != written; }
};

// Why a read-back confirmed nothing.
enum class NotConfirmedReason {
    None,
    PagesUnreadable,  // the router's status pages could not be read after the restart
    LinkDownUnchecked,  // the WAN link is down and the router does not show the fields it needs
};


struct ReadBack {
    bool pagesRead = false;  // every status page asked for could be read
    bool wanRead = false;    // the WAN link state was read (only when WAN settings were written)
    bool linkUp = false;
    std::vector<FieldReading> fields;

    const FieldReading* FirstDifference() const;
    bool AnyUnchecked() const;
    // None unless the read-back cannot vouch for the settings at all.
    NotConfirmedReason WhyNotConfirmed() const;
    // The fields the router does not show; the type is left out, as the link it brings up
    // tells it. Their labels in the user's language, joined for a sentence.
    std::vector<const FieldReading*> UncheckedFields() const;
    std::string UncheckedLabels() const;
};

// Reads back every field settings says was stored (storeWireless: name, channel, security and
// key; storeWan: the type where the router names it, and each field of the type, checked where
// a status page shows it). Asks the router; changes nothing.
ReadBack ReadBackSettings(const WizardSettings& settings);

// The fixed English name of a reason ("pages-unreadable", "wan-link-down"); empty for None.
std::string_view NotConfirmedReasonName(NotConfirmedReason reason);

}  // namespace qarvel
