#pragma once
// The wireless settings the user chose, checked as the router takes them: the network name,
// and the key its security mode asks for, which also decides the WEP key size and whether the
// key is sent as text or as hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qarvel {

struct WirelessSettings;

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
    bool Valid() const { return ssidValid && keyValid; }
};

// Checks the name, and the key for the security mode already in wireless.security (no key
// with none), and stores name, key and channel with the key's size and kind.
WirelessCheck CheckWirelessSettings(WirelessSettings& wireless, std::string_view ssid,
                                    std::string_view key, std::string_view channel);

}  // namespace qarvel
