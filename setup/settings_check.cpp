#include "setup/settings_check.h"

#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "setup/wan_detection.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel {
namespace {

// The channel as the router shows it: "0" is its own choice.
std::string ChannelShown(std::string_view channel) {
    return IsAutomaticChannel(channel) ? "Auto" : std::string(channel);
}

std::string SecurityShown(int32_t code) {
    const SecurityEntry* mode = SecurityModeOf(code);
    return mode ? std::string(mode->routerName) : std::to_string(code);
}

struct Comparison {
    std::string_view field;
    uint32_t label;
    std::string written, read;
};

std::optional<SettingsDifference> FirstDifference(std::initializer_list<Comparison> comparisons) {
    for (const Comparison& c : comparisons)
        if (c.written != c.read) return SettingsDifference{std::string(c.field), c.label, c.written, c.read};
    return std::nullopt;
}

std::optional<SettingsDifference> CompareWireless(const WizardSettings& settings,
                                                  const RouterAccess& access) {
    WirelessStatus status;
    int32_t security = -1;
    if (!ReadWirelessStatus(access, status, security)) return std::nullopt;
    const WirelessSettings& written = settings.wireless;
    return FirstDifference({
        {"wireless.ssid", 50011, written.ssid.str(), status.ssid.str()},
        {"wireless.channel", 50012, ChannelShown(written.channel.view()), ChannelShown(status.channel.view())},
        {"wireless.security", 50013, SecurityShown(written.security), SecurityShown(security)},
    });
}

std::optional<SettingsDifference> CompareWan(const WizardSettings& settings,
                                             const RouterAccess& access) {
    // The type, where the router names the one its link came up with.
    uint8_t linkUp = 0;
    int32_t shown = kWanNone;
    if (RouterRecognises(settings.wanType) && ReadWanLinkState(access, linkUp, shown) && linkUp &&
        RouterRecognises(shown) && shown != settings.wanType) {
        const WanTypeRow* written = WanTypeOf(settings.wanType);
        const WanTypeRow* read = WanTypeOf(shown);
        return SettingsDifference{"wan.type", 920078, std::string(written->name),
                                  std::string(read->name)};
    }
    if (settings.wanType != kWanStatic) return std::nullopt;
    WanAddresses addresses;
    if (!ReadWanAddresses(access, addresses) || !addresses.valid) return std::nullopt;
    const StaticWanSettings& written = settings.staticWan;
    // A page that does not show the address and mask leaves them unchecked.
    const auto shownOr = [](const FixedText<17>& read, const FixedText<17>& fallback) {
        return read.empty() ? fallback.str() : read.str();
    };
    return FirstDifference({
        {"wan.address", 80006, written.ipAddress.str(), shownOr(addresses.address, written.ipAddress)},
        {"wan.mask", 80007, written.subnetMask.str(), shownOr(addresses.mask, written.subnetMask)},
        {"wan.gateway", 80008, written.gateway.str(), addresses.gateway.str()},
        {"wan.dns1", 80009, written.dns1.str(), addresses.dns1.str()},
        {"wan.dns2", 80010, written.dns2.str(), addresses.dns2.str()},
    });
}

}  // namespace

std::optional<SettingsDifference> CompareWithRouter(const WizardSettings& settings) {
    const RouterAccess access = AccessOf(settings);
    if (settings.wirelessPagesEnabled && settings.storeWireless)
        if (auto difference = CompareWireless(settings, access)) return difference;
    if (settings.storeWan) return CompareWan(settings, access);
    return std::nullopt;
}

}  // namespace qarvel
