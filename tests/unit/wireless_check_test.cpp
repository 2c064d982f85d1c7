// The wireless checks: the network name's length, and the key rules of each security mode
// with the key size and kind they decide.

#include <gtest/gtest.h>

#include <string>

#include "router/settings.h"
#include "setup/wireless_check.h"

using namespace qarvel;

TEST(WirelessCheck, NameAndKeyRules) {
    struct Case {
        int32_t security;
        std::string ssid, key;
        bool ssidValid, keyValid;
        uint8_t keyIsText;
        int32_t wepKeySize;
    } cases[] = {
        {kSecurityWep, "net", "0123456789", true, true, 0, kWepKey64},
        {kSecurityWep, "net", "abcde", true, true, 1, kWepKey64},
        {kSecurityWep, "net", "0123456789abcdef0123456789", true, true, 0, kWepKey128},
        {kSecurityWep, "net", "thirteen char", true, true, 1, kWepKey128},
        {kSecurityWep, "net", "012345678g", true, false, 1, 0},  // ten, not all hexadecimal
        {kSecurityWep, "net", "abcdef", true, false, 1, 0},
        {kSecurityWpaPsk, "net", "seven77", true, false, 1, 0},
        {kSecurityWpaPsk, "net", "eight888", true, true, 1, 0},
        {kSecurityWpa2Psk, "net", std::string(63, 'p'), true, true, 1, 0},
        {kSecurityWpa2Psk, "net", std::string(64, 'p'), true, false, 1, 0},
        {kSecurityWpaMixed, "net", std::string(64, 'a'), true, true, 0, 0},
        {kSecurityWpaMixed, "net", std::string(63, 'a') + "z", true, false, 1, 0},
        {kSecurityWpaPsk, "net", "tab\there!", true, false, 1, 0},
        {kSecurityNone, "", "ignored", false, true, 1, 0},
        {kSecurityNone, std::string(32, 's'), "", true, true, 1, 0},
        {kSecurityNone, std::string(33, 's'), "", false, true, 1, 0},
        {kSecurityNone, "new\nline", "", false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid + " / " + c.key);
        WirelessSettings wireless;
        wireless.security = c.security;
        wireless.key = "before";
        const WirelessCheck check = CheckWirelessSettings(wireless, c.ssid, c.key, "6");
        EXPECT_EQ(check.ssidValid, c.ssidValid);
        EXPECT_EQ(check.keyValid, c.keyValid);
        EXPECT_EQ(check.Valid(), c.ssidValid && c.keyValid);
        EXPECT_EQ(wireless.keyIsText, c.keyIsText);
        EXPECT_EQ(wireless.wepKeySize, c.wepKeySize);
        EXPECT_EQ(wireless.channel.view(), "6");
        // Without security the key the router has is left alone.
        EXPECT_EQ(wireless.key.view(), c.security == kSecurityNone ? "before" : c.key);
    }
}
