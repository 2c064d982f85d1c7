#include "router/settings.h"

#include "router/defaults.h"

namespace qarvel {

WizardSettings g_settings;

void ResetSettings() {
    const RouterDefaults& defaults = GetRouterDefaults();
    g_settings.loginUser = defaults.loginUser;
    g_settings.loginPassword = defaults.loginPassword;

    g_settings.staticWan = StaticWanSettings{};
    g_settings.pppoeWan = PppoeWanSettings{};
    g_settings.pptpWan = TunnelWanSettings{};
    g_settings.l2tpWan = TunnelWanSettings{};
    g_settings.routerNeedsAuth = 0;

    WirelessSettings& w = g_settings.wireless;
    w.ssid = "default";
    w.channel = "11";
    w.security = kSecurityNone;
    w.wepKeySize = 0;
    w.keyIsText = 1;
    g_settings.wirelessPagesEnabled = 1;
    w.key.Clear();
    w.key = defaults.wirelessKey;

    g_settings.storeWireless = g_settings.wirelessPagesEnabled;
    g_settings.storeWan = 1;
}

void SetWanType(int32_t code) {
    g_settings.wanType = code;
}

void SetWanTypePppoe() {
    g_settings.wanType = kWanPppoe;
}

void SetLoginUser(std::string_view user) {
    g_settings.loginUser = user;
}

void SetLoginPassword(std::string_view password) {
    g_settings.loginPassword = password;
}

}  // namespace qarvel
