#pragma once
// The router's wireless settings, read as the wireless page offers them, and the ones the user
// chose, checked as the router takes them: the network name, and the key its security mode
// asks for, which also decides the WEP key size and whether the key is sent as text or as
// hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "router/outside_text.h"

namespace qarvel {

struct WirelessSettings;
struct WizardSettings;

// The security modes in the wireless page's list order: the list's text, the mode's code, the
// router's name for it, and the command line's.
struct SecurityEntry {
    uint32_t text;
    int32_t code;
    std::string_view routerName;
    std::string_view name;
};
// Null when no mode has the code or the name.
const SecurityEntry* SecurityModeOf(int32_t code);
const SecurityEntry* SecurityModeNamed(std::string_view name);
std::span<const SecurityEntry> SecurityModes();

// What the router holds, as the page's lists offer it.
struct WirelessReading {
    bool read = false;  // the router told its wireless settings
    // "Auto", then the channels the router offers ("11" alone when it did not say).
    std::vector<std::string> channels;
    int channel = 0;   // the router's channel in channels; -1 when none is
    int security = 0;  // the router's mode in SecurityModes(); -1 when no name matched
    std::string securityName;  // the router's own name for its mode
    // The router's name and key as read and as shown (decoded when they are not UTF-8).
    RouterText ssid;
    RouterText key;
};

// Reads the router's channels and wireless settings into settings.wireless (name, channel,
// key and security); the name is kUnreadSsid when the router told nothing, and the channel
// the record's when the list has it.
WirelessReading ReadWirelessSettings(WizardSettings& settings);

// The router picks the channel itself: "Auto" in the page's list, "0" as the router tells it.
inline bool IsAutomaticChannel(std::string_view channel) {
    return channel == "Auto" || channel == "0";
}

// Texts of the rules, said beside a field that breaks one.
enum WirelessRuleText : uint32_t {
    kSsidRule = 910016,
    kKeyRule = 910017,
};

inline constexpr std::size_t kSsidMax = 32;
// The network name shown when the router's could not be read.
inline constexpr std::string_view kUnreadSsid = "Vantrock";

struct WirelessCheck {
    bool ssidValid = false;
    bool keyValid = false;
    bool ssidKept = false;  // the router's own name, written back as it was read
    bool keyKept = false;
    bool Valid() const { return ssidValid && keyValid; }
};

// Checks the name, and the key for the security mode already in wireless.security (no key
// with none), and stores name, key and channel with the key's size and kind. A name or key
// equal to what router shows of its own is kept: its bytes as read go back, and a name the
// router held passes however it is written.
WirelessCheck CheckWirelessSettings(WirelessSettings& wireless, std::string_view ssid,
                                    std::string_view key, std::string_view channel,
                                    const WirelessReading* router = nullptr);

}  // namespace qarvel
