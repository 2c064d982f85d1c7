#pragma once
// The wizard's one settings record: every choice of the user and everything learnt about
// the router and the PC. Plain data; pages read and write the fields of g_settings directly,
// and hand the record to the core, which reads only what it is given.

#include <cstdint>
#include <string_view>

#include "router/fixed_text.h"

namespace qarvel {

enum WanType : int32_t {
    kWanNone = 0,
    kWanDynamic = 1,
    kWanStatic = 2,
    kWanPppoe = 3,
    kWanPptp = 4,
    kWanL2tp = 5,
    kWanBigPond = 6,
};

enum SecurityMode : int32_t {
    kSecurityNone = 0,
    kSecurityWep = 1,
    kSecurityWpaPsk = 2,
    kSecurityWpa2Psk = 3,
    kSecurityWpaMixed = 9,
};

// WEP key sizes as the wireless page stores them.
constexpr int32_t kWepKey64 = 101;
constexpr int32_t kWepKey128 = 102;

struct StaticWanSettings {
    FixedText<17> ipAddress;
    FixedText<17> subnetMask;
    FixedText<17> gateway;
    FixedText<17> dns1;
    FixedText<17> dns2;
};

struct PppoeWanSettings {
    FixedText<65> userName;
    FixedText<65> password;
    FixedText<117> serviceName;
};

struct TunnelWanSettings {
    FixedText<17> ipAddress;
    FixedText<17> subnetMask;
    FixedText<17> gateway;
    FixedText<129> serverName;
    FixedText<65> userName;
    FixedText<65> password;
};

struct BigPondWanSettings {
    FixedText<65> userName;
    FixedText<65> password;
    FixedText<22> serviceName;
};

struct WirelessSettings {
    FixedText<33> ssid;
    FixedText<7> channel;
    int32_t security = 0;
    int32_t wepKeySize = 0;
    uint8_t keyIsText = 0;
    FixedText<129> key;
};

struct WizardSettings {
    // Router access.
    FixedText<17> routerAddress;
    uint8_t routerAddressBytes[4] = {0, 0, 0, 0};
    uint16_t routerPort = 0;
    FixedText<33> loginUser;
    FixedText<33> loginPassword;
    uint8_t routerNeedsAuth = 0;
    // The code page of the router's texts that are not UTF-8 (an iconv name); empty: the one
    // of the user's language.
    FixedText<33> routerEncoding;

    // The PC's working adapter.
    uint8_t pcAddress[4] = {0, 0, 0, 0};
    uint8_t pcGateway[4] = {0, 0, 0, 0};
    FixedText<68> pcAdapterName;

    // Flow flags.
    uint8_t wirelessPagesEnabled = 0;
    uint8_t storeWireless = 0;
    uint8_t storeWan = 0;
    uint8_t wanTestSkipped = 0;
    // The last store wrote the settings but its read-back could not confirm them (the link
    // was down); a finish without the test says so.
    uint8_t storedUnconfirmed = 0;
    // The router's own WAN address, as the WAN test read it (empty until then, or when the
    // router's page does not tell it).
    FixedText<17> wanAddress;
    // The labels of the fields written that the router's pages do not show, as the last store
    // found them (empty: every one was read back).
    FixedText<256> notCheckedLabels;

    int32_t wanType = kWanNone;
    StaticWanSettings staticWan;
    PppoeWanSettings pppoeWan;
    TunnelWanSettings pptpWan;
    TunnelWanSettings l2tpWan;
    BigPondWanSettings bigPondWan;

    WirelessSettings wireless;
};

extern WizardSettings g_settings;

// Sets the reset values; start-up calls it once, before the sheet is built. Without an
// argument it resets the wizard's own record.
void ResetSettings(WizardSettings& settings);
void ResetSettings();
void SetWanType(WizardSettings& settings, int32_t code);
void SetWanTypePppoe(WizardSettings& settings);
void SetLoginUser(WizardSettings& settings, std::string_view user);
void SetLoginPassword(WizardSettings& settings, std::string_view password);
// The code page of the router's texts that are not UTF-8: the one chosen, else the language's.
std::string_view RouterEncodingOf(const WizardSettings& settings);

}  // namespace qarvel
