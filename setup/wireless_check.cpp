#include "setup/wireless_check.h"

#include "router/http_client.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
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

constexpr SecurityEntry kSecurityModes[] = {
    {50015, kSecurityNone, "NONE", "none"},
    {50016, kSecurityWep, "WEP", "wep"},
    {50021, kSecurityWpaPsk, "WPA-PSK", "wpa"},
    {50022, kSecurityWpa2Psk, "WPA2-PSK", "wpa2"},
    {50023, kSecurityWpaMixed, "WPA-PSK / WPA2-PSK", "wpa-wpa2"},
};
// The router's names are matched in this order, so that the mixed name wins over the names
// it begins with.
constexpr int kSecurityMatchOrder[] = {4, 3, 2, 1, 0};
constexpr int kChannelCount = 14;

// The first entry that begins with head, without regard to case; -1 when none does.
int FindPrefix(const std::vector<std::string>& entries, std::string_view head) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (FindNoCase(entries[i], head) == 0) return static_cast<int>(i);
    return -1;
}

bool IsWpa(int32_t security) {
    return security == kSecurityWpaPsk || security == kSecurityWpa2Psk ||
           security == kSecurityWpaMixed;
}

}  // namespace

std::span<const SecurityEntry> SecurityModes() {
    return kSecurityModes;
}

const SecurityEntry* SecurityModeOf(int32_t code) {
    for (const SecurityEntry& mode : kSecurityModes)
        if (mode.code == code) return &mode;
    return nullptr;
}

const SecurityEntry* SecurityModeNamed(std::string_view name) {
    for (const SecurityEntry& mode : kSecurityModes)
        if (mode.name == name) return &mode;
    return nullptr;
}

WirelessReading ReadWirelessSettings(WizardSettings& settings) {
    WirelessReading reading;
    const RouterAccess router = AccessOf(settings);
    reading.channels = {"Auto"};
    ChannelTable table;
    if (ReadSystemInfo(router, table)) {
        for (int i = 0; i < kChannelCount; ++i)
            if (table[static_cast<std::size_t>(i)]) reading.channels.push_back(std::to_string(i + 1));
    } else {
        reading.channels.push_back("11");
    }

    WirelessSettings& wireless = settings.wireless;
    WirelessStatus status;
    reading.read = ReadWirelessStatus(router, status, wireless.security);
    if (!reading.read) {
        wireless.ssid = kUnreadSsid;
        // The router told nothing: the record's channel (the factory "11") when the list has
        // it, else automatic, so that a later check never stores an empty channel.
        reading.channel = 0;
        reading.security = 0;
        for (std::size_t i = 0; i < reading.channels.size(); ++i)
            if (reading.channels[i] == wireless.channel.view()) reading.channel = static_cast<int>(i);
        return reading;
    }
    const std::string_view encoding = RouterEncodingOf(settings);
    reading.ssid = {status.ssid.str(), DecodeRouterText(status.ssid.view(), encoding)};
    reading.key = {status.key.str(), DecodeRouterText(status.key.view(), encoding)};
    wireless.ssid = status.ssid.view();
    if (status.channel != "0") {
        wireless.channel = status.channel.view();
        reading.channel = FindPrefix(reading.channels, wireless.channel.view());
    }
    reading.security = -1;
    for (int index : kSecurityMatchOrder) {
        if (FindNoCase(status.securityName.view(), kSecurityModes[index].routerName) == 0) {
            reading.security = index;
            break;
        }
    }
    reading.securityName = DecodeRouterText(status.securityName.view(), encoding);
    wireless.key = status.key.view();
    return reading;
}

WirelessCheck CheckWirelessSettings(WirelessSettings& wireless, std::string_view ssid,
                                    std::string_view key, std::string_view channel,
                                    const WirelessReading* router) {
    WirelessCheck check;
    wireless.keyIsText = 1;
    const bool read = router && router->read;
    check.ssidKept = read && ssid == router->ssid.shown;
    if (check.ssidKept) {
        // The router held it, in whatever code page: it goes back byte for byte.
        ssid = router->ssid.bytes;
        check.ssidValid = !ssid.empty() && ssid.size() <= kSsidMax;
    } else {
        check.ssidValid = IsPrintableInRange(ssid, 1, kSsidMax);
    }
    wireless.ssid = ssid;
    check.keyValid = true;
    check.keyKept = read && key == router->key.shown;
    if (check.keyKept) key = router->key.bytes;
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
    // The router's own key under the router's own mode: it held it, so it goes back as it was,
    // even where a key typed anew would have to follow the rules above.
    const int routerMode = read ? router->security : -1;
    if (!check.keyValid && check.keyKept && !key.empty() && routerMode >= 0 &&
        kSecurityModes[routerMode].code == wireless.security)
        check.keyValid = true;
    wireless.channel = channel;
    return check;
}

}  // namespace qarvel
