/*
 * Checks the functions that turn a router's status pages into channel flags, wireless settings,
 * WAN link state and WAN addresses. The first tests pass literal pages straight to the Parse
 * functions, mostly from tables, and several preset the outputs so that a field left unwritten
 * shows up. The later ones call the Read functions over loopback HTTP, against a simulated router
 * process or a server with one canned reply. These share the file-level settings record: PointAt
 * resets it and stores the port, the test then adds any credentials, and AccessOf hands it to the
 * reader. The last test covers host name lookup.
 */
#include <gtest/gtest.h>

#include <string>

#include "router/settings.h"
#include "router/status_readers.h"
#include "tests/support/fixture_server.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::FixtureServer;
using qarvel::test::SimProcess;

namespace {

// The core reads the record it is handed; the tests hand it one of their own.
WizardSettings settings;

// Puts entry 0 leftmost, so the text runs opposite to the binary digits of the mask. Any non-zero
// entry counts as 1.
std::string Channels(const ChannelTable& table) {
    std::string bits;
    for (uint8_t b : table) bits += b ? '1' : '0';
    return bits;
}

// The reset comes first and covers the whole record, so a test that needs a login must set it
// after this call. The port comes from a server that is already running.
void PointAt(int port) {
    ResetSettings(settings);
    settings.routerAddress = "127.0.0.1";
    settings.routerPort = static_cast<uint16_t>(port);
}

}  // namespace

// Bit n of the hex mask lands in entry n. 1FFF has bits 0 to 12 set, giving thirteen ones and
// three zeros; 2345 has bits 0, 2, 6, 8, 9 and 13 set, giving 1010001011000100. A mask without
// digits still succeeds with an all-zero table, while a missing marker or a missing closing
// semicolon fails.
TEST(StatusReaders, SystemInfoChannelMask) {
    struct Case {
        const char* page;
        bool ok;
        const char* entries;  // entry 0 first
    } cases[] = {
        {"<html>A-String D=QV-KXT410; C=1FFF; V=1.0;</html>", true, "1111111111111000"},
        {"A-String D=x; C=3;", true, "1100000000000000"},      // one digit: four entries
        {"A-String D=x; c=8;", true, "0001000000000000"},      // markers in any case
        {"A-String D=x; C=fFfF;", true, "1111111111111111"},   // both cases of hex digits
        {"A-String D=x; C=12345;", true, "1010001011000100"},  // low 16 bits: 0x2345
        {"A-String D=x; C=Z1;", true, "1000000000000000"},     // a stray character adds 0
        {"A-String D=x; C=;", true, "0000000000000000"},
        {"A-String C=1FFF;", false, "0000000000000000"},       // no D=
        {"A-String D=x; C=1FFF", false, "0000000000000000"},   // mask never ends
        {"D=x; C=1FFF; A-String", false, "0000000000000000"},  // markers before A-String
        {"", false, "0000000000000000"},
    };
    for (const auto& c : cases) {
        ChannelTable table;
        // Starting from all ones proves that the parser clears the table itself, on failure as
        // well as for short masks.
        table.fill(1);
        EXPECT_EQ(ParseSystemInfo(c.page, table), c.ok) << c.page;
        EXPECT_EQ(Channels(table), c.entries) << c.page;
    }
}

// The quoted CSKM0 code selects both the security number and its name: 2 and 3 share WPA-PSK, 4
// and 8 share WPA2-PSK, and 5 means both. A page without the code fails, yet the SSID and channel
// found on it are still stored.
TEST(StatusReaders, WirelessStatusCodesAndKeys) {
    struct Case {
        const char* page;
        // Security is an in-out argument, so its starting value matters. The first row starts at 3
        // to show that code 0 really writes 0.
        int32_t securityBefore;
        bool ok;
        int32_t security;
        const char* name;
        const char* ssid;
        const char* channel;
        const char* key;
    } cases[] = {
        {"SSID=home<BR>Channel=6<BR>CSKM0='0'<BR>", 3, true, 0, "NONE", "home", "6", ""},
        {"SSID=home<BR>Channel=0<BR>CSKM0='1'<BR>WEP Key=0123456789<BR>", 0, true, 1, "WEP", "home",
         "0", "0123456789"},
        {"SSID=a<BR>Channel=1<BR>CSKM0='2'<BR>Prechare Key=secret12<BR>", 0, true, 2, "WPA-PSK",
         "a", "1", "secret12"},
        {"SSID=a<BR>Channel=1<BR>CSKM0='3'<BR>Prechare Key=secret12<BR>", 0, true, 2, "WPA-PSK",
         "a", "1", "secret12"},
        {"SSID=a<BR>Channel=1<BR>CSKM0='4'<BR>Prechare Key=k<BR>", 0, true, 3, "WPA2-PSK", "a", "1",
         "k"},
        {"SSID=a<BR>Channel=1<BR>CSKM0='8'<BR>Prechare Key=k<BR>", 0, true, 3, "WPA2-PSK", "a", "1",
         "k"},
        {"SSID=a<BR>Channel=1<BR>CSKM0='5'<BR>Prechare Key=k<BR>", 0, true, 9, "WPA-PSK / WPA2-PSK",
         "a", "1", "k"},
        // Unknown code: security unchanged, the code is the name.
        {"SSID=a<BR>Channel=1<BR>CSKM0='7'<BR>", 0, true, 0, "7", "a", "1", ""},
        // A WEP router without any "Key ... =" line: SSID and channel read, result false.
        {"SSID=a<BR>Channel=11<BR>CSKM0='1'<BR>", 0, false, 1, "WEP", "a", "11", ""},
        // Whole-value comparison: "10" is not "1".
        {"SSID=a<BR>Channel=1<BR>CSKM0='10'<BR>", 0, true, 0, "10", "a", "1", ""},
        {"SSID=a<BR>Channel=1<BR>", 0, false, 0, "", "a", "1", ""},
    };
    for (const auto& c : cases) {
        WirelessStatus status;
        int32_t security = c.securityBefore;
        EXPECT_EQ(ParseWirelessStatus(c.page, status, security), c.ok) << c.page;
        EXPECT_EQ(security, c.security) << c.page;
        EXPECT_EQ(status.securityName.view(), c.name) << c.page;
        EXPECT_EQ(status.ssid.view(), c.ssid) << c.page;
        EXPECT_EQ(status.channel.view(), c.channel) << c.page;
        EXPECT_EQ(status.key.view(), c.key) << c.page;
    }
}

// Too long a value is not an error: the parser returns true and keeps the leading part. Here 40
// characters become 32, the nine-digit channel becomes 123456, and 200 key characters become 128.
TEST(StatusReaders, OverlongValuesAreCutToTheirFields) {
    WirelessStatus status;
    int32_t security = 0;
    const std::string page = "SSID=" + std::string(40, 's') + "<BR>Channel=123456789<BR>" +
                             "CSKM0='4'<BR>Prechare Key=" + std::string(200, 'k') + "<BR>";
    EXPECT_TRUE(ParseWirelessStatus(page, status, security));
    EXPECT_EQ(status.ssid.size(), 32u);
    EXPECT_EQ(status.channel.view(), "123456");
    EXPECT_EQ(status.key.size(), 128u);
}

// Runs two readers over the same page, because they differ on what counts as down. For a page with
// no comment both return false, but the link-state reader leaves up at 1 with type kWanNone, while
// the link-up reader sets up to 0. Callers must therefore check the result before using up.
TEST(StatusReaders, WanLinkAndDetectedType) {
    struct Case {
        const char* page;
        bool ok;
        uint8_t up;
        int32_t type;  // starts at 6 (BigPond) to show when it is left alone
        uint8_t upByLinkUpReader;
    } cases[] = {
        {"<html>WAN status 1,0000<BR></html>", true, 0, 6, 0},
        {"<html><!--(1)-->up</html>", true, 1, kWanDynamic, 1},
        {"<html><!--(2)-->up</html>", true, 1, kWanPppoe, 1},
        {"<html><!--(-1)-->up</html>", true, 1, kWanNone, 1},
        {"<html><!--(3)-->up</html>", true, 1, kWanNone, 1},
        // Not the status page (a login page, say): neither reader takes it for a link.
        {"<html>up, no comment</html>", false, 1, kWanNone, 0},
        {"<html><body>Please log in.</body></html>", false, 1, kWanNone, 0},
        // Only the first 15 characters of the comment count.
        {"<html><!--0123456789abcde(1)-->up</html>", true, 1, kWanNone, 1},
        // ",0" alone is enough for the link-state reader, not for the link-up reader.
        {"<html><!--(1)-->x,01</html>", true, 0, 6, 1},
    };
    for (const auto& c : cases) {
        // 9 is neither up nor down, so a reader that forgot to write the flag would be noticed.
        uint8_t up = 9;
        int32_t type = kWanBigPond;
        EXPECT_EQ(ParseWanLinkState(c.page, up, type), c.ok) << c.page;
        EXPECT_EQ(up, c.up) << c.page;
        EXPECT_EQ(type, c.type) << c.page;
        // The flag carries over from the call above. On the pages without a comment it enters as
        // 1, so the expected 0 has to be written by this reader.
        EXPECT_EQ(ParseWanLinkUp(c.page, up), c.ok) << c.page;
        EXPECT_EQ(up, c.upByLinkUpReader) << c.page;
    }
}

TEST(StatusReaders, WanAddresses) {
    struct Case {
        const char* page;
        bool ok;
        uint8_t valid;
        const char* gateway;
        const char* dns1;
        const char* dns2;
    } cases[] = {
        {"Gateway=198.51.100.254<BR>Domain Name Server=192.0.2.1, 192.0.2.2<BR>", true, 1,
         "198.51.100.254", "192.0.2.1", "192.0.2.2"},
        {"Gateway=198.51.100.254<BR>Domain Name Server=192.0.2.1<BR>", true, 1, "198.51.100.254",
         "192.0.2.1", ""},
        {"Gateway=0.0.0.0<BR>Domain Name Server=192.0.2.1, 192.0.2.2<BR>", true, 0, "0.0.0.0", "",
         "192.0.2.2"},
        {"Gateway=10.0.0.1<BR>Domain Name Server=none<BR>", true, 0, "10.0.0.1", "", ""},
        {"Gateway=10.0.0.1<BR>", false, 0, "10.0.0.1", "", ""},
        // A ", " on a later line is not a second server.
        {"Gateway=10.0.0.1<BR>Domain Name Server=192.0.2.1<BR>Note=a, b<BR>", true, 1, "10.0.0.1",
         "192.0.2.1", ""},
        {"", false, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        WanAddresses a;
        // None of the table's pages has an IP Address line, so this old value must be wiped by the
        // parser rather than survive into the result.
        a.address = "stale";
        a.valid = 7;
        EXPECT_EQ(ParseWanAddresses(c.page, a), c.ok) << c.page;
        EXPECT_EQ(a.valid, c.valid) << c.page;
        EXPECT_EQ(a.gateway.view(), c.gateway) << c.page;
        EXPECT_EQ(a.dns1.view(), c.dns1) << c.page;
        EXPECT_EQ(a.dns2.view(), c.dns2) << c.page;
        EXPECT_EQ(a.address.view(), "") << "a page without the WAN address leaves none";
    }
}

// Here the lines end in <BR> plus a newline, unlike the table above, and the values must come out
// without either.
TEST(StatusReaders, WanAddressAndMaskWhereThePageTellsThem) {
    WanAddresses a;
    ASSERT_TRUE(ParseWanAddresses("IP Address=10.64.0.7<BR>\nSubnet Mask=255.192.0.0<BR>\n"
                                  "Gateway=10.64.0.1<BR>\nDomain Name Server=192.0.2.1<BR>\n",
                                  a));
    EXPECT_EQ(a.address.view(), "10.64.0.7");
    EXPECT_EQ(a.mask.view(), "255.192.0.0");
    EXPECT_EQ(a.gateway.view(), "10.64.0.1");
    EXPECT_EQ(a.valid, 1);
}

// A login-CGI router that has no session for this PC answers with its login page: that is no
// working Internet link, whatever the link is.
TEST(StatusReaders, LoginPageIsNoLinkState) {
    // With the CGI login and no session opened, the reader is given the login page in place of the
    // status page.
    SimProcess sim({"--set", "router.login=cgi", "--set", "wan.link=down"});
    ASSERT_TRUE(sim.ok());
    PointAt(sim.httpPort());
    // The 0 expected below can only come from the reader, which has to write the flag even when it
    // returns false.
    uint8_t up = 9;
    EXPECT_FALSE(ReadWanLinkUp(AccessOf(settings), up));
    EXPECT_EQ(up, 0);
}

// Runs the readers in sequence against one simulated router, first with the right credentials and
// then with a wrong password. The outputs are reused in the second half, so the values from the
// successful reads serve as the stale data that failures must clear.
TEST(StatusReaders, ReadersFetchTheirPageWithTheStoredCredentials) {
    SimProcess sim({"--set", "router.login=basic", "--set", "router.basic_user=boss", "--set",
                    "router.password=pw", "--set", "wireless.security=4", "--set",
                    "wireless.key=passphrase", "--set", "wan.detected=2"});
    ASSERT_TRUE(sim.ok());
    PointAt(sim.httpPort());
    // Set after PointAt, whose reset would otherwise discard them.
    settings.loginUser = "boss";
    settings.loginPassword = "pw";

    ChannelTable channels;
    EXPECT_TRUE(ReadSystemInfo(AccessOf(settings), channels));
    EXPECT_EQ(Channels(channels), "1111111111111000");
    WirelessStatus wireless;
    // The security field of the shared record is passed directly, so a successful read updates the
    // settings themselves.
    EXPECT_TRUE(ReadWirelessStatus(AccessOf(settings), wireless, settings.wireless.security));
    EXPECT_EQ(settings.wireless.security, kSecurityWpa2Psk);
    EXPECT_EQ(wireless.key.view(), "passphrase");
    uint8_t up = 0;
    int32_t type = 0;
    EXPECT_TRUE(ReadWanLinkUp(AccessOf(settings), up));
    EXPECT_EQ(up, 1);
    EXPECT_TRUE(ReadWanLinkState(AccessOf(settings), up, type));
    EXPECT_EQ(type, kWanPppoe);
    WanAddresses addresses;
    EXPECT_TRUE(ReadWanAddresses(AccessOf(settings), addresses));
    EXPECT_EQ(addresses.valid, 1);

    // One request per read, in call order. The two link readers fetch the same page, hence rf=0004
    // twice. The list is compared before the failing reads below add requests of their own.
    const std::vector<std::string> want = {"/sysinfo.htm", "/zero.htm?rc=&rf=0010",
                                           "/zero.htm?rc=&rf=0004", "/zero.htm?rc=&rf=0004",
                                           "/zero.htm?rc=&rf=0020"};
    EXPECT_EQ(sim.RequestTargets(), want);
    // Each logged request must already carry the user name, so no read may begin with an attempt
    // that lacks the login.
    for (const auto& line : sim.LogLines())
        EXPECT_NE(line.find("user=boss"), std::string::npos) << line;

    // Wrong credentials: every reader fails, and the outputs are empty.
    settings.loginPassword = "wrong";
    // AccessOf is called anew for each read, which is how the changed password takes effect.
    EXPECT_FALSE(ReadSystemInfo(AccessOf(settings), channels));
    EXPECT_EQ(Channels(channels), "0000000000000000");
    // Only the SSID is given an old value here, and the failed read has to empty it.
    wireless = WirelessStatus{};
    wireless.ssid = "stale";
    EXPECT_FALSE(ReadWirelessStatus(AccessOf(settings), wireless, settings.wireless.security));
    EXPECT_TRUE(wireless.ssid.empty());
    EXPECT_FALSE(ReadWanLinkUp(AccessOf(settings), up));
    EXPECT_FALSE(ReadWanAddresses(AccessOf(settings), addresses));
    // The flag was 1 after the successful read above, so 0 shows that the failure reset it.
    EXPECT_EQ(addresses.valid, 0);
}

TEST(StatusReaders, ReplyThatIsNotStatus200Fails) {
    // The body alone would parse as mask 1FFF, so the failure can only come from the 404 status
    // line.
    FixtureServer server("HTTP/1.0 404 Not Found\r\n\r\nA-String D=x; C=1FFF;",
                         FixtureServer::Mode::ReplyAndClose);
    PointAt(server.port());
    ChannelTable channels;
    EXPECT_FALSE(ReadSystemInfo(AccessOf(settings), channels));
    EXPECT_EQ(Channels(channels), "0000000000000000");
}

TEST(StatusReaders, ResolveHost) {
    FixedText<17> address = "stale";
    EXPECT_TRUE(ResolveHost("localhost", address));
    EXPECT_EQ(address.view(), "127.0.0.1");
    // The .invalid top-level domain is reserved and does not resolve, which makes this failure
    // repeatable. The address found for localhost must be emptied by it.
    EXPECT_FALSE(ResolveHost("no-such-host.invalid", address));
    EXPECT_TRUE(address.empty());
}
