/*
 * Holds the wizard's one settings record and the functions that reset it or set single fields.
 * Each takes the record as an argument, so it works on any copy; only the ResetSettings without
 * one reaches for g_settings.
 */
#include "router/settings.h"

#include "platform/language_module.h"
#include "router/defaults.h"
#include "router/outside_text.h"

namespace qarvel {

WizardSettings g_settings;

// Fields not named here, such as routerAddress and wanType, keep their values.
void ResetSettings(WizardSettings& s) {
    const RouterDefaults& defaults = GetRouterDefaults();
    s.loginUser = defaults.loginUser;
    s.loginPassword = defaults.loginPassword;

    s.staticWan = StaticWanSettings{};
    s.pppoeWan = PppoeWanSettings{};
    s.pptpWan = TunnelWanSettings{};
    s.l2tpWan = TunnelWanSettings{};
    s.routerNeedsAuth = 0;

    WirelessSettings& w = s.wireless;
    w.ssid = "default";
    w.channel = "11";
    w.security = kSecurityNone;
    w.wepKeySize = 0;
    w.keyIsText = 1;
    s.wirelessPagesEnabled = 1;
    w.key.Clear();
    w.key = defaults.wirelessKey;

    // Copies the flag set above, so it must stay after it; both are 1 after a reset.
    s.storeWireless = s.wirelessPagesEnabled;
    s.storeWan = 1;
}

// With no encoding chosen, language 1 gives CP950 and any other WINDOWS-1252.
std::string_view RouterEncodingOf(const WizardSettings& settings) {
    return settings.routerEncoding.empty() ? DefaultRouterEncoding(g_nLanguage)
                                           : settings.routerEncoding.view();
}

void ResetSettings() {
    ResetSettings(g_settings);
}

void SetWanType(WizardSettings& settings, int32_t code) {
    settings.wanType = code;
}

void SetWanTypePppoe(WizardSettings& settings) {
    settings.wanType = kWanPppoe;
}

void SetLoginUser(WizardSettings& settings, std::string_view user) {
    settings.loginUser = user;
}

void SetLoginPassword(WizardSettings& settings, std::string_view password) {
    settings.loginPassword = password;
}

}  // namespace qarvel
