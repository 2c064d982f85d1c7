/*
 * Checks how the router is found on the local network and how its web login is judged: the
 * broadcast datagrams, the filter for their answers, the port taken from a redirect, and the
 * choice of the PC's adapter. Login and failure cases send real requests to a local simulator or
 * fixture server. WhyLastRequestFailed reads what the last exchange left behind, so it must come
 * straight after the request it explains. The credential test works on the file's shared settings
 * record and resets it first.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "pcnet/adapter_inventory.h"
#include "router/broadcast_datagrams.h"
#include "router/discovery.h"
#include "router/http_client.h"
#include "router/settings.h"
#include "tests/support/fixture_server.h"
#include "tests/support/sim_process.h"

using namespace qarvel;

namespace {
// The core reads the record it is handed; the tests hand it one of their own.
WizardSettings settings;
}  // namespace

// Both datagrams are zero except at the listed offsets, so a stray byte anywhere fails. In the
// first, offsets 108 to 113 take the six letters of the name: i = 108 gives 'T' and i = 113 gives
// 'k'.
TEST(Discovery, DatagramsByteForByte) {
    const auto d = BuildDiscoveryDatagram();
    ASSERT_EQ(d.size(), 548u);
    for (std::size_t i = 0; i < d.size(); ++i) {
        uint8_t want = 0;
        if (i == 0) want = 0xC0;
        if (i == 1 || i == 2) want = 0x01;
        if (i >= 108 && i < 114) want = static_cast<uint8_t>("Tavlok"[i - 108]);
        EXPECT_EQ(d[i], want) << "byte " << i;
    }
    const auto p = BuildDhcpProbeDatagram();
    ASSERT_EQ(p.size(), 300u);
    const std::map<std::size_t, uint8_t> set = {{0, 1},      {1, 1},      {2, 6},      {4, 0x02},
                                                {5, 0x93},   {6, 0x02},   {7, 0x93},   {236, 0x63},
                                                {237, 0x82}, {238, 0x53}, {239, 0x63}, {240, 53},
                                                {241, 1},    {242, 1},    {243, 255}};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto it = set.find(i);
        EXPECT_EQ(p[i], it == set.end() ? 0 : it->second) << "byte " << i;
    }
}

// Any user of the PC may send to port 68: only a datagram from port 67 of another host is an
// answer, and only a BOOTREPLY with the probe's transaction id answers the DHCP probe.
TEST(Discovery, OnlyTheRoutersOwnDatagramIsAnAnswer) {
    // inet_addr gives network byte order, so the filter takes addresses in that order, while the
    // port is a plain number.
    const auto ip = [](const char* text) { return inet_addr(text); };
    const std::vector<uint32_t> own = {ip("10.0.0.10"), ip("127.0.0.1")};
    EXPECT_TRUE(IsFromServerPort(ip("192.168.123.254"), 67, own));
    EXPECT_FALSE(IsFromServerPort(ip("192.168.123.254"), 68, own));  // not the server port
    EXPECT_FALSE(IsFromServerPort(ip("192.168.123.254"), 40000, own));
    EXPECT_FALSE(IsFromServerPort(ip("10.0.0.10"), 67, own));  // this PC
    EXPECT_FALSE(IsFromServerPort(ip("127.0.0.2"), 67, {}));   // loopback, always ours

    // A probe turned into a reply keeps its transaction id, so changing the first byte alone makes
    // a valid answer.
    auto reply = BuildDhcpProbeDatagram();
    reply[0] = 2;  // BOOTREPLY
    EXPECT_TRUE(IsDhcpProbeReply(reply.data(), reply.size()));
    EXPECT_TRUE(IsDhcpProbeReply(reply.data(), 236));
    EXPECT_FALSE(IsDhcpProbeReply(reply.data(), 235));  // shorter than a BOOTP header
    auto request = BuildDhcpProbeDatagram();
    EXPECT_FALSE(IsDhcpProbeReply(request.data(), request.size()));  // our own request
    reply[7] = 0x94;                                                 // another transaction
    EXPECT_FALSE(IsDhcpProbeReply(reply.data(), reply.size()));
}

// 80 is the fallback passed in, so a row that expects 80 means the redirect gave nothing usable or
// named no port. 99999 is over 65535 and is refused; an HTTP/1.1 status line is not followed,
// though its Location is the same as in the first row.
TEST(Discovery, PortFromRedirect) {
    struct Case {
        const char* reply;
        uint16_t port;
    } cases[] = {
        {"HTTP/1.0 301 Moved Permanently\r\nLocation: http://192.168.123.254:81/\r\n\r\n", 81},
        {"HTTP/1.0 301 Moved\r\nLocation: http://192.168.123.254:8080\r\n\r\n", 8080},
        {"HTTP/1.0 301 Moved\r\nLocation: http://192.168.123.254/\r\nServer: x\r\n\r\n", 80},
        {"HTTP/1.1 301 Moved\r\nLocation: http://192.168.123.254:81/\r\n\r\n", 80},
        {"HTTP/1.0 200 OK\r\nLocation: http://192.168.123.254:81/\r\n\r\n", 80},
        {"HTTP/1.0 301", 80},
        {"HTTP/1.0 301 M\r\nLocation: http://h:99999/\r\n", 80},
        {"HTTP/1.0 301 M\r\nLocation: http://h:8\r\n", 80},  // one character: not a port
        {"HTTP/1.0 301 M\r\nLocation: http://h:8/\r\n", 8},  // "8/" is two
        {"HTTP/1.0 301 M\r\nLocation: http", 80},
    };
    for (const auto& c : cases) EXPECT_EQ(PortFromRedirect(c.reply, 80), c.port) << c.reply;
}

// With 1 the typed word goes into the user name and the password stays empty; with 0 it goes into
// the password.
TEST(Discovery, CredentialRule) {
    ResetSettings(settings);
    PresetCredentials(settings, 1);
    EXPECT_EQ(settings.routerNeedsAuth, 1);
    EXPECT_EQ(settings.loginUser.view(), "admin");
    EXPECT_TRUE(settings.loginPassword.empty());
    ApplyTypedPassword(settings, "typed", 1);
    EXPECT_EQ(settings.loginUser.view(), "typed");
    EXPECT_TRUE(settings.loginPassword.empty());

    // No reset before this, so that the user name typed above can show that it survives.
    PresetCredentials(settings, 0);
    EXPECT_EQ(settings.loginUser.view(), "typed");  // kept
    EXPECT_EQ(settings.loginPassword.view(), "qtrvw");
    ApplyTypedPassword(settings, "secret", 0);
    EXPECT_EQ(settings.loginPassword.view(), "secret");
}

// The advanced page's login check: an open router passes at once, a Basic router with its
// credentials only, and a router that wants its login CGI fails without it being tried.
TEST(Discovery, VerifyLoginByLoginStyle) {
    const struct {
        std::vector<std::string> sim;
        const char* user;
        const char* password;
        bool passes;
        uint8_t gotAuthPage;
    } cases[] = {
        {{}, "admin", "qtrvw", true, 0},
        {{"--set", "router.login=basic"}, "admin", "qtrvw", true, 1},
        {{"--set", "router.login=basic"}, "admin", "wrong", false, 0},
        {{"--set", "router.login=cgi"}, "admin", "qtrvw", false, 0},
    };
    for (const auto& c : cases) {
        test::SimProcess sim(c.sim);
        ASSERT_TRUE(sim.ok());
        // Neither 0 nor 1, so a row that expects 0 passes only if VerifyLogin wrote it.
        uint8_t gotAuthPage = 9;
        EXPECT_EQ(VerifyLogin(sim.url(), static_cast<uint16_t>(sim.httpPort()), c.user, c.password,
                              gotAuthPage),
                  c.passes)
            << c.password;
        EXPECT_EQ(gotAuthPage, c.gotAuthPage) << c.password;
        for (const std::string& target : sim.RequestTargets())
            EXPECT_EQ(target.find("/cgi-bin/logi"), std::string::npos);
    }
}

// Why a request to the router failed, from what its last exchange got: each answer a router
// may give, and none.
TEST(Discovery, WhyTheLastRequestFailed) {
    using Mode = test::FixtureServer::Mode;
    // status is 0 where no HTTP status line was read. Two rows have status 200 and still count as
    // failures: there the body decides, a script with a refusal or a page that is not the
    // router's.
    const struct {
        const char* name;
        std::string reply;
        Mode mode;
        RouterFailure failure;
        int status;
    } cases[] = {
        {"not HTTP", "Hello 200 OK\r\n\r\nnot a web server", Mode::ReplyAndClose,
         RouterFailure::NotHttp, 0},
        {"server error", "HTTP/1.0 500 Server Error\r\n\r\n", Mode::ReplyAndClose,
         RouterFailure::HttpStatus, 500},
        {"authentication", "HTTP/1.0 401 Unauthorized\r\n\r\n", Mode::ReplyAndClose,
         RouterFailure::PasswordRefused, 401},
        {"login page refuses", "HTTP/1.0 200 OK\r\n\r\n<script>alert('Wrong password');</script>",
         Mode::ReplyAndClose, RouterFailure::PasswordRefused, 200},
        {"someone else's page", "HTTP/1.0 200 OK\r\n\r\n<html>It works!</html>",
         Mode::ReplyAndClose, RouterFailure::UnexpectedPage, 200},
        {"silent", "", Mode::Silent, RouterFailure::NoAnswer, 0},
    };
    for (const auto& c : cases) {
        test::FixtureServer server(c.reply, c.mode);
        std::string reply;
        const auto port = static_cast<uint16_t>(server.port());
        // The result is not checked, because only what the exchange left behind matters here. The
        // time-out of one second keeps the silent row short.
        HttpGet("127.0.0.1/cgi-bin/logi", port, reply, 1);
        const RouterProblem problem = WhyLastRequestFailed(port);
        EXPECT_EQ(problem.failure, c.failure) << c.name;
        EXPECT_EQ(problem.status, c.status) << c.name;
    }
    // A port nobody listens on refuses the connection.
    uint16_t closed = 0;
    {
        // Taking a port from a server and letting it go gives a port that was free a moment ago;
        // the number is copied before the server ends.
        test::FixtureServer gone("", test::FixtureServer::Mode::ReplyAndClose);
        closed = static_cast<uint16_t>(gone.port());
    }
    std::string reply;
    HttpGet("127.0.0.1/", closed, reply, 1);
    EXPECT_EQ(WhyLastRequestFailed(closed).failure, RouterFailure::WebPortRefused);
    EXPECT_EQ(WhyLastRequestFailed(closed).port, closed);
}

// eth0 has no address and is passed over; eth1 is the first with one, so wlan0 is not chosen
// though it has one too.
TEST(AdapterInventory, WalkPicksTheFirstAddressedAdapter) {
    std::vector<AdapterEntry> adapters = {
        {"eth0", "0.0.0.0", "0.0.0.0", "", false},
        {"eth1", "192.168.123.100", "255.255.255.0", "192.168.123.254", true},
        {"wlan0", "10.1.1.1", "255.0.0.0", "10.0.0.1", false},
    };
    PcAdapterRecord r;
    ASSERT_TRUE(ChooseWorkingAdapter(adapters, r));
    EXPECT_EQ(r.adapterName.view(), "eth1");
    EXPECT_EQ(r.gateway.view(), "192.168.123.254");
    EXPECT_EQ(r.dhcpEnabled, 1);

    adapters = {{"eth0", "0.0.0.0", "0.0.0.0", "1.1.1.1", false},
                {"eth9", "0.0.0.0", "0.0.0.0", "", false}};
    // r still holds eth1's values, so the empty gateway also proves that old fields are
    // overwritten.
    ASSERT_TRUE(ChooseWorkingAdapter(adapters, r));
    EXPECT_EQ(r.adapterName.view(), "eth9");  // all unaddressed: the last one
    EXPECT_TRUE(r.gateway.empty());
    EXPECT_FALSE(ChooseWorkingAdapter({}, r));

    for (const char* a : {"0.0.0.0", "169.254.1.2", ""}) EXPECT_FALSE(IsUsableAddress(a)) << a;
    for (const char* a : {"192.168.123.100", "169.255.0.1", "10.0.0.1"})
        EXPECT_TRUE(IsUsableAddress(a)) << a;
}

// Only the IPv4 name servers are kept, in file order; the IPv6 one, the comment and the search
// line drop out, and extra blanks do no harm.
TEST(AdapterInventory, ResolvConf) {
    EXPECT_EQ(
        ParseResolvConf(
            "# x\nnameserver 192.0.2.1\nsearch lan\nnameserver ::1\nnameserver   192.0.2.2 \n"),
        (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
    EXPECT_TRUE(ParseResolvConf("").empty());
}

TEST(AdapterInventory, ZeroTriesFailWithoutAsking) {
    // Starts at 7 so that the 0 below proves it is written even when no try is made.
    uint8_t dhcp = 7;
    uint32_t address = 0, gateway = 0;
    std::string name;
    EXPECT_FALSE(GetPcAddress(dhcp, address, gateway, name, 0));
    EXPECT_EQ(dhcp, 0);
    EXPECT_FALSE(WaitForPcAddress(0));
}
