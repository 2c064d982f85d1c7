#include "setup/wireless_check.h"

#include "router/settings.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// The keys each security mode accepts, first match wins.
struct KeyRule {
    bool wep;  // the WEP rows; the others are for the WPA modes
    bool hex;  // hexadecimal digits, else printable characters
    std::size_t min, max;
    int32_t wepKeySize;  // 0: leave it
};
constexpr KeyRule kKeyRules[] = {
    {true, true, 10, 10, kWepKey64},  {true, false, 5, 5, kWepKey64},
    {true, true, 26, 26, kWepKey128}, {true, false, 13, 13, kWepKey128},
    {false, true, 64, 64, 0},         {false, false, 8, 63, 0},
};

bool IsWpa(int32_t security) {
    return security == kSecurityWpaPsk || security == kSecurityWpa2Psk ||
           security == kSecurityWpaMixed;
}

}  // namespace

WirelessCheck CheckWirelessSettings(WirelessSettings& wireless, std::string_view ssid,
                                    std::string_view key, std::string_view channel) {
    WirelessCheck check;
    wireless.keyIsText = 1;
    wireless.ssid = ssid;
    check.ssidValid = IsPrintableInRange(ssid, 1, kSsidMax);
    check.keyValid = true;
    if (wireless.security != kSecurityNone) {
        wireless.key = key;
        const bool wep = wireless.security == kSecurityWep;
        // A code of neither kind is taken as it is.
        check.keyValid = !wep && !IsWpa(wireless.security);
        for (const KeyRule& rule : kKeyRules) {
            if (check.keyValid || rule.wep != wep) continue;
            const bool fits =
                rule.hex ? IsHexOfLength(key, rule.min) : IsPrintableInRange(key, rule.min, rule.max);
            if (!fits) continue;
            check.keyValid = true;
            if (rule.wepKeySize) wireless.wepKeySize = rule.wepKeySize;
            if (rule.hex) wireless.keyIsText = 0;
        }
    }
    wireless.channel = channel;
    return check;
}

}  // namespace qarvel
