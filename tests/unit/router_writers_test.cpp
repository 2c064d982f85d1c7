/*
 * Runs the WAN and wireless writers against a simulated router process on loopback and compares
 * what they send, byte for byte, with the request targets the simulator recorded. The tests share
 * one settings record: PointAt resets it and aims it at the simulator of the moment, and the
 * fields a test needs are filled in after that. Tests of the page parser and the request builders
 * work on strings and start no simulator. The last test closes the loop by writing, rebooting and
 * reading the values back with the status readers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "router/http_client.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wan_writer.h"
#include "router/router_commands.h"
#include "router/wireless_writer.h"
#include "setup/wan_types.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::SimProcess;
using Targets = std::vector<std::string>;

namespace {

// The core reads the record it is handed; the tests hand it one of their own.
WizardSettings settings;

// The reset comes first because it clears the address and port along with whatever an earlier test
// left in the shared record. Call it again for each new simulator, since the port belongs to that
// process.
void PointAt(const SimProcess& sim) {
    ResetSettings(settings);
    settings.routerAddress = "127.0.0.1";
    settings.routerPort = static_cast<uint16_t>(sim.httpPort());
}

// Must run after PointAt, whose reset empties fields set here. Several values hold characters that
// a query cannot carry as they are, so the expected requests show the escaping: "p&w=1" has to
// arrive as "p%26w%3D1" and "a b" as "a%20b".
void FillWanRecord() {
    settings.staticWan = {"203.0.113.7", "255.255.255.0", "203.0.113.1", "192.0.2.53", ""};
    settings.pppoeWan = {"user@isp", "p&w=1", "svc name"};
    settings.pptpWan = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "10.0.0.1", "a b", ""};
    settings.l2tpWan = {"10.1.1.2", "255.0.0.0", "10.1.1.1", "vpn.isp.example", "u", "pw"};
    settings.bigPondWan = {"bp", "bp pass", "login-server"};
}

}  // namespace

TEST(WanWriter, Df00Flag) {
    struct Case {
        const char* page;
        // The name matches in either letter case but the mark counts only in capitals, so the
        // lowercase tag is found and yet not checked. A tag without its closing bracket is not
        // found at all.
        bool found, checked;
    } cases[] = {
        {"<INPUT TYPE=checkbox NAME=DF00 VALUE=1 CHECKED>", true, true},
        {"<input type=checkbox name=df00 value=1 checked>", true, false},
        {"<INPUT NAME=DF00 VALUE=1><INPUT NAME=X CHECKED>", true, false},  // only this tag
        {"<INPUT NAME=DF00 CHECKED", false, false},                        // tag never ends
        {"<INPUT NAME=DF01 CHECKED>", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const Df00Flag flag = ReadDf00Flag(c.page);
        EXPECT_EQ(flag.found, c.found) << c.page;
        EXPECT_EQ(flag.checked, c.checked) << c.page;
    }
}

// Every WAN type against a router whose DF00 box is set: the exact requests it receives.
TEST(WanWriter, RequestsPerType) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    struct Case {
        int32_t type;
        // The whole target is compared, so the order of the parameters counts and an empty value
        // keeps its name, as in "&ID01=". The unknown type 42 is written exactly like the dynamic
        // one.
        const char* request;
        // True where the writer reads prim.htm first to learn the DF00 state. Those rows carry
        // "&DF00=o" in their request; the static and BigPond rows carry no DF00 parameter.
        bool probes;
    } cases[] = {
        {kWanNone, "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=o", true},
        {kWanDynamic, "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=o", true},
        {kWanStatic,
         "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0000&lf=003F&ai=0&WI=203.0.113.7"
         "&WN=255.255.255.0&WG=203.0.113.1&ID00=192.0.2.53&ID01=",
         false},
        {kWanPppoe,
         "/cgi-bin/prim?rc=@&rf=0008&rd=zero&lf=0037&ai=0&DF00=o&Wt=0200&IU0=user%40isp"
         "&IW0=p%26w%3D1&IT0=svc%20name&ID00=&ID01=",
         true},
        {kWanPptp,
         "/cgi-bin/prim?rc=@&rf=1000&rd=zero&Wt=0300&lf=0037&ai=0&DF00=o&WI=0.0.0.0&WN=0.0.0.0"
         "&WG=0.0.0.0&DI0=10.0.0.1&IU0=a%20b&IW0=",
         true},
        {kWanL2tp,
         "/cgi-bin/prim?rc=@&rf=4000&rd=zero&Wt=0700&lf=0037&ai=0&DF00=o&WI=10.1.1.2"
         "&WN=255.0.0.0&WG=10.1.1.1&DI0=vpn.isp.example&IU0=u&IW0=pw",
         true},
        {kWanBigPond,
         "/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=bp&IW0=bp%20pass"
         "&IT0=login-server",
         false},
        {42, "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=o", true},
    };
    PointAt(sim);
    FillWanRecord();
    Targets want;
    for (const auto& c : cases) {
        EXPECT_TRUE(WriteWanSettings(settings, c.type)) << c.type;
        // The page read has to come before the write that depends on it, so it is queued first.
        if (c.probes) want.push_back("/prim.htm");
        want.push_back(c.request);
    }
    // One simulator served all the types, so this single comparison also covers their order and
    // rules out extra requests: eight writes and six page reads make fourteen targets.
    EXPECT_EQ(sim.RequestTargets(), want);
    // Every type of the table has its request here.
    for (const WanTypeRow& type : WanTypes())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const Case& c) { return c.type == type.code; }))
            << type.name << ": no request here";
}

// Whatever a field holds, it stays one parameter of the request.
TEST(RouterWriters, HostileValuesStayInsideTheirParameter) {
    ResetSettings(settings);
    // Each value would break out of its parameter if sent raw: & and = would start another one, CR
    // LF would end the request line and # would cut the target short.
    settings.staticWan = {"1.1.1.1&IW0=x", "255.255.255.0", "1\r\nX-Evil: 1", "192.0.2.1#", "?"};
    const std::string wan = BuildWanRequest(settings, kWanStatic, {});
    // The search text includes the & on both sides, which proves that the value ends where the
    // next parameter begins. Without the closing & a value with something appended would still
    // match.
    EXPECT_NE(wan.find("&WI=1.1.1.1%26IW0%3Dx&"), std::string::npos) << wan;
    EXPECT_NE(wan.find("&WG=1%0D%0AX-Evil%3A%201&"), std::string::npos) << wan;
    EXPECT_NE(wan.find("&ID00=192.0.2.1%23&ID01=%3F"), std::string::npos) << wan;
    EXPECT_TRUE(IsSafeRequestTarget(wan));

    settings.wireless.channel = "6&CS=0";
    // The security mode left by the reset adds a parameter after the channel, and the closing & in
    // the search below relies on it.
    const WirelessRequest wireless = BuildWirelessRequest(settings.wireless, "net", "");
    EXPECT_NE(wireless.path.find("&ZC=6%26CS%3D0&"), std::string::npos) << wireless.path;
}

TEST(WanWriter, Df00StatesOfTheRouter) {
    struct Case {
        const char* df00;
        // Three outcomes for four states: a box that is missing adds no parameter, which differs
        // from one that is present but clear. The lowercase mark counts as clear, as in the parser
        // test above.
        const char* suffix;
    } cases[] = {
        {"checked", "&DF00=o"}, {"unchecked", "&DF00=x"}, {"lowercase", "&DF00=x"}, {"absent", ""}};
    for (const auto& c : cases) {
        // The state is fixed when the process starts, so each case needs a simulator of its own
        // and a fresh PointAt for its port.
        SimProcess sim({"--set", std::string("router.df00=") + c.df00});
        ASSERT_TRUE(sim.ok());
        PointAt(sim);
        EXPECT_TRUE(WriteWanSettings(settings, kWanDynamic));
        const Targets want = {
            "/prim.htm",
            std::string("/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0") + c.suffix};
        EXPECT_EQ(sim.RequestTargets(), want) << c.df00;
    }
}

// prim.htm refused: the probing writers send nothing more; static and BigPond never read it.
TEST(WanWriter, UnreachablePrimPageStopsTheProbingWriters) {
    SimProcess sim({"--set", "router.fault=500"});
    ASSERT_TRUE(sim.ok());
    PointAt(sim);
    FillWanRecord();
    for (int32_t type : {kWanDynamic, kWanPppoe, kWanPptp, kWanL2tp}) {
        EXPECT_FALSE(WriteWanSettings(settings, type));
        // The probe being the last target shows that no write followed it.
        EXPECT_EQ(sim.RequestTargets().back(), "/prim.htm") << type;
    }
    // Four types, one request each: a refused probe is not tried again.
    EXPECT_EQ(sim.RequestTargets().size(), 4u);
    // These two fail as well, but at a later point: their write goes out and the router refuses
    // it, which is why the list grows from four to six.
    EXPECT_FALSE(WriteWanSettings(settings, kWanStatic));
    EXPECT_FALSE(WriteWanSettings(settings, kWanBigPond));
    const Targets all = sim.RequestTargets();
    // Stops the test here if the count is wrong, because the next lines index the list directly.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4].rfind("/cgi-bin/prim?", 0), 0u);
    EXPECT_EQ(all[5].rfind("/cgi-bin/prim?", 0), 0u);

    sim.Stop();  // nobody listening: no request at all
    EXPECT_FALSE(WriteWanSettings(settings, kWanDynamic));
    EXPECT_FALSE(WriteWanSettings(settings, kWanStatic));
}

TEST(WirelessWriter, RequestsAndTimeouts) {
    struct Case {
        const char* ssid;
        const char* channel;
        int32_t security;
        // For WEP this changes ZS: 1 for a key of 10 hex digits and 2 for 26, with 128 added when
        // the key is text, so 5 characters give 129 and 13 give 130. For WPA it sets KM5, x for
        // text and o for hex digits.
        uint8_t keyIsText;
        const char* key;
        const char* tail;  // after the fixed "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa"
        // Seconds allowed for the answer: 25 for the WPA modes, 20 for the rest, an unknown mode
        // included.
        int timeout;
        // What the writer returns. In the one false row the request is still sent and recorded,
        // but the router does not accept it.
        bool taken = true;
    } cases[] = {
        {"default", "Auto", kSecurityWpa2Psk, 1, "pass phrase!",
         "&ZN=default&ZC=0&KM%23=00FF&KM4=o&CS=4&KM5=x&PK=pass%20phrase%21", 25},
        {"home net", "11", kSecurityNone, 0, "ignored", "&ZN=home%20net&ZC=11&CS=0", 20},
        {"a&b", "1", kSecurityWep, 0, "0123456789",
         "&ZN=a%26b&ZC=1&CS=1&ZS=1&KM%23=000F&ZO0=0123456789", 20},
        {"w", "1", kSecurityWep, 1, "abcde", "&ZN=w&ZC=1&CS=1&ZS=129&KM%23=000F&ZO0=abcde", 20},
        {"w", "1", kSecurityWep, 0, "0123456789abcdef0123456789",
         "&ZN=w&ZC=1&CS=1&ZS=2&KM%23=000F&ZO0=0123456789abcdef0123456789", 20},
        {"w", "1", kSecurityWep, 1, "13 chars key!",
         "&ZN=w&ZC=1&CS=1&ZS=130&KM%23=000F&ZO0=13%20chars%20key%21", 20},
        {"w", "6", kSecurityWpaPsk, 0, "(64 hex digits)",
         "&ZN=w&ZC=6&KM%23=00FF&KM4=o&CS=3&KM5=o&PK=" /* + key */, 25},
        {"w", "6", kSecurityWpaMixed, 1, "passphrase",
         "&ZN=w&ZC=6&KM%23=00FF&KM4=o&CS=5&KM5=x&PK=passphrase", 25},
        // Unknown security: nothing more, and a router takes no request without a mode.
        {"w", "6", 7, 0, "k", "&ZN=w&ZC=6", 20, false},
    };
    const std::string hexKey(64, 'a');
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    Targets want;
    for (const auto& c : cases) {
        // Resets the record for each row, so that no channel or security mode carries over from
        // the row before.
        PointAt(sim);
        settings.wireless.channel = c.channel;
        settings.wireless.security = c.security;
        settings.wireless.keyIsText = c.keyIsText;
        // The key column of the WPA-PSK row is just a label; the real 64 digits are put in here
        // and appended to the expected path below.
        const std::string key = c.security == kSecurityWpaPsk ? hexKey : c.key;
        std::string path = std::string("/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa") +
                           c.tail + (c.security == kSecurityWpaPsk ? hexKey : "");
        // Building already turns "Auto" into "0" in the record, so in the first row the write that
        // follows starts from "0". Both calls give the same path.
        EXPECT_EQ(BuildWirelessRequest(settings.wireless, c.ssid, key).timeoutSeconds, c.timeout)
            << c.tail;
        EXPECT_EQ(WriteWirelessSettings(AccessOf(settings), settings.wireless, c.ssid, key),
                  c.taken)
            << c.tail;
        want.push_back(path);
    }
    // The last row used "6", and a numeric channel comes through the writer unchanged.
    EXPECT_EQ(settings.wireless.channel.view(), "6");
    EXPECT_EQ(sim.RequestTargets(), want);
}

TEST(WirelessWriter, AutoChannelStaysZeroInTheRecord) {
    ResetSettings(settings);
    settings.wireless.channel = "Auto";
    // Called for its effect on the record, which it takes by reference; the request itself is not
    // looked at.
    BuildWirelessRequest(settings.wireless, "x", "");
    EXPECT_EQ(settings.wireless.channel.view(), "0");
    settings.wireless.channel = "auto";  // only the exact spelling is replaced
    EXPECT_NE(BuildWirelessRequest(settings.wireless, "x", "").path.find("&ZC=auto"),
              std::string::npos);
}

// A router that takes 22 s to answer: enough for a WPA write, too slow for any other.
class SlowRouter : public ::testing::TestWithParam<int32_t> {};

TEST_P(SlowRouter, OnlyWpaWaitsLongEnough) {
    // 22 seconds lies between the two timeouts of 20 and 25, so the result tells which one was
    // used. The delay is real time, which makes these two runs slow.
    SimProcess sim({"--set", "router.fault=slow", "--set", "router.slow_ms=22000"});
    ASSERT_TRUE(sim.ok());
    PointAt(sim);
    settings.wireless.channel = "1";
    settings.wireless.security = GetParam();
    EXPECT_EQ(WriteWirelessSettings(AccessOf(settings), settings.wireless, "w", "passphrase"),
              GetParam() == kSecurityWpa2Psk);
}

INSTANTIATE_TEST_SUITE_P(WirelessWriter, SlowRouter,
                         ::testing::Values(kSecurityWpa2Psk, kSecurityNone));

TEST(WirelessWriter, StatusCommandAndReboot) {
    SimProcess sim({"--set", "router.reboot_seconds=1"});
    ASSERT_TRUE(sim.ok());
    PointAt(sim);
    EXPECT_TRUE(SendStatusCommand(AccessOf(settings)));
    EXPECT_TRUE(RebootRouter(AccessOf(settings)));
    const Targets want = {"/cgi-bin/want?rc=&rf=&UB=0001&rd=status", "/cgi-bin/rebo?"};
    EXPECT_EQ(sim.RequestTargets(), want);
}

namespace {

// After a reboot the router is silent for a while; wait until it answers again.
bool WaitForRouter() {
    // A hundred tries with 100 ms between them give about ten seconds, plus the time the failed
    // reads take.
    for (int i = 0; i < 100; ++i) {
        // The value read is ignored: a link that is down still proves that the router answers.
        uint8_t up = 0;
        if (ReadWanLinkUp(AccessOf(settings), up)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

// Write with the writers, reboot, read back with the readers.
TEST(RouterWriters, RoundTripThroughReboot) {
    struct Case {
        int32_t wanType;
        int32_t security;
        uint8_t keyIsText;
        const char* key;
        const char* channel;
        // The link comes up only where the type written matches the provider's. The PPTP and
        // dynamic rows meet a PPPoE provider, so their settings are stored but the link stays
        // down.
        bool linkUp;
    } cases[] = {
        {kWanPppoe, kSecurityWpa2Psk, 1, "my pass phrase", "Auto", true},
        {kWanStatic, kSecurityWep, 0, "0123456789", "6", true},
        {kWanPptp, kSecurityWpaMixed, 1, "passphrase", "11", false},  // ISP is PPPoE
        {kWanDynamic, kSecurityNone, 0, "", "1", false},
        {kWanPptp, kSecurityWpaPsk, 1, "passphrase", "11", false},
    };
    for (const auto& c : cases) {
        const std::string ispType = c.wanType == kWanStatic ? "static" : "pppoe";
        // Account, address and gateway equal those of FillWanRecord. The PPPoE link therefore
        // comes up only if "p&w=1" survived escaping and decoding.
        SimProcess sim({"--set", "router.reboot_seconds=1", "--set", "isp.type=" + ispType, "--set",
                        "isp.user=user@isp", "--set", "isp.password=p&w=1", "--set",
                        "isp.address=203.0.113.7", "--set", "isp.gateway=203.0.113.1"});
        ASSERT_TRUE(sim.ok());
        PointAt(sim);
        FillWanRecord();
        settings.wireless.channel = c.channel;
        settings.wireless.security = c.security;
        settings.wireless.keyIsText = c.keyIsText;
        const std::string ssid = "Home & Garden";

        ASSERT_TRUE(WriteWanSettings(settings, c.wanType));
        ASSERT_TRUE(WriteWirelessSettings(AccessOf(settings), settings.wireless, ssid, c.key));
        SendStatusCommand(AccessOf(settings));
        ASSERT_TRUE(RebootRouter(AccessOf(settings)));
        ASSERT_TRUE(WaitForRouter());

        // A value that no mode uses, so a reader that left the field alone would be noticed.
        settings.wireless.security = -1;
        WirelessStatus status;
        EXPECT_TRUE(ReadWirelessStatus(AccessOf(settings), status, settings.wireless.security));
        EXPECT_EQ(status.ssid.view(), ssid);
        // Compared with the record and not with the table, because the writer has turned "Auto"
        // into "0" there.
        EXPECT_EQ(status.channel.view(), settings.wireless.channel.view());
        EXPECT_EQ(settings.wireless.security, c.security);
        EXPECT_EQ(status.key.view(), c.key);

        // Neither 0 nor 1, so the check below fails if the reader does not set it.
        uint8_t up = 9;
        EXPECT_TRUE(ReadWanLinkUp(AccessOf(settings), up));
        EXPECT_EQ(up, c.linkUp ? 1 : 0) << c.wanType;
        WanAddresses addresses;
        EXPECT_TRUE(ReadWanAddresses(AccessOf(settings), addresses));
        EXPECT_EQ(addresses.valid, c.linkUp ? 1 : 0);
        if (c.wanType == kWanStatic) {
            EXPECT_EQ(addresses.gateway.view(), "203.0.113.1");
            // This server is not among the provider's arguments above, so it can only have come
            // from the record that was written.
            EXPECT_EQ(addresses.dns1.view(), "192.0.2.53");
        }
    }
}
