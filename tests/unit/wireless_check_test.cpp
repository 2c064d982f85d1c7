// The wireless settings: what the router holds (against the simulator on loopback), the
// network name's length, and the key rules of each security mode with the key size and kind
// they decide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wireless_writer.h"
#include "setup/wireless_check.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::SimProcess;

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

// What the router holds, as the page's lists offer it: its channels, its channel, its mode.
TEST(WirelessCheck, ReadsTheRoutersSettings) {
    struct Case {
        const char *code, *channel, *mask;
        int security;
        std::vector<std::string> channels;
        int channelIndex;
        const char* recordChannel;
    } cases[] = {
        {"0", "6", "1FFF", 0, {}, 6, "6"},
        {"1", "11", "07FF", 1, {}, 11, "11"},
        {"3", "1", "0005", 2, {"Auto", "1", "3"}, 1, "1"},
        // The router picks the channel: automatic, and the record keeps its own.
        {"4", "0", "1FFF", 3, {}, 0, "11"},
        {"5", "3", "2005", 4, {"Auto", "1", "3", "14"}, 2, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SimProcess sim({"--set", std::string("wireless.security=") + c.code, "--set",
                        std::string("wireless.channel=") + c.channel, "--set",
                        std::string("router.channels=") + c.mask, "--set", "wireless.ssid=Home Net",
                        "--set", "wireless.key=0123456789"});
        ASSERT_TRUE(sim.ok());
        WizardSettings settings = test::SettingsPointedAt(sim);
        const WirelessReading reading = ReadWirelessSettings(settings);
        EXPECT_TRUE(reading.read);
        EXPECT_EQ(reading.security, c.security);
        if (!c.channels.empty()) {
            EXPECT_EQ(reading.channels, c.channels);
        }
        EXPECT_EQ(reading.channel, c.channelIndex);
        EXPECT_EQ(settings.wireless.channel.view(), c.recordChannel);
        EXPECT_EQ(settings.wireless.ssid.view(), "Home Net");
        // An open network has no key to tell.
        EXPECT_EQ(settings.wireless.key.view(), c.security == 0 ? "" : "0123456789");
    }

    // A router that tells nothing: the fallbacks, and the record's channel where it is offered.
    SimProcess sim({"--set", "router.fault=500"});
    ASSERT_TRUE(sim.ok());
    WizardSettings settings = test::SettingsPointedAt(sim);
    const WirelessReading reading = ReadWirelessSettings(settings);
    EXPECT_FALSE(reading.read);
    EXPECT_EQ(reading.channels, (std::vector<std::string>{"Auto", "11"}));
    EXPECT_EQ(reading.channel, 1);
    EXPECT_EQ(reading.security, 0);
    EXPECT_EQ(settings.wireless.ssid.view(), kUnreadSsid);
}

// A name or key an older tool wrote in a legacy code page is shown decoded, and one the user
// keeps goes back byte for byte, whatever the rules for a new one; a new name keeps them.
TEST(WirelessCheck, KeepsTheRoutersOwnBytes) {
    struct Case {
        const char* name;
        std::string ssid, encoding, shown;
    } cases[] = {
        {"Latin-1", "Caf\xE9\xFF", "WINDOWS-1252", "Caf\xC3\xA9\xC3\xBF"},
        {"Big5", "\xA4\xA4\xA4\xE5", "CP950", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"UTF-8", "Caf\xC3\xA9", "CP950", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim({"--set", "wireless.ssid=" + c.ssid, "--set", "wireless.security=3", "--set",
                        "wireless.key=cl\xE9" "1234567"});
        ASSERT_TRUE(sim.ok());
        WizardSettings settings = test::SettingsPointedAt(sim);
        settings.routerEncoding = c.encoding;
        const WirelessReading reading = ReadWirelessSettings(settings);
        ASSERT_TRUE(reading.read);
        EXPECT_EQ(reading.ssid.bytes, c.ssid);
        EXPECT_EQ(reading.ssid.shown, c.shown);

        WirelessSettings kept = settings.wireless;
        const WirelessCheck check =
            CheckWirelessSettings(kept, reading.ssid.shown, reading.key.shown, "Auto", &reading);
        EXPECT_TRUE(check.ssidValid && check.ssidKept);
        EXPECT_TRUE(check.keyKept && check.keyValid);
        EXPECT_EQ(kept.ssid.view(), c.ssid);
        EXPECT_EQ(kept.key.view(), "cl\xE9" "1234567");
        // Written back and read again: the very bytes the router had.
        ASSERT_TRUE(WriteWirelessSettings(AccessOf(settings), kept, kept.ssid.str(), kept.key.str()));
        WirelessStatus after;
        int32_t security = 0;
        ASSERT_TRUE(ReadWirelessStatus(AccessOf(settings), after, security));
        EXPECT_EQ(after.ssid.view(), c.ssid);

        // A name the user typed anew follows the rule for new names.
        WirelessSettings typed = settings.wireless;
        EXPECT_FALSE(CheckWirelessSettings(typed, "Caf\xC3\xA9!", "", "Auto", &reading).ssidValid);
        EXPECT_TRUE(CheckWirelessSettings(typed, "Cafe", "", "Auto", &reading).ssidValid);
        EXPECT_EQ(typed.ssid.view(), "Cafe");
    }
}
