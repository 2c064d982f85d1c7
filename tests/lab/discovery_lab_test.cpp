// End to end in the lab: discovery, web port, login styles, DHCP probe, adapter inventory
// and ping against the simulated router.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pcnet/adapter_inventory.h"
#include "pcnet/net_probe.h"
#include "pcnet/icmp_pinger.h"
#include "pcnet/ping.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "tests/support/lab.h"

using namespace qarvel;
using namespace qarvel::test;

namespace {

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Lab : public ::testing::Test {
  protected:
    void Use(const std::string& scenario) {
        ASSERT_TRUE(UseScenario(scenario)) << scenario;
        ResetSettings();
    }
    // FindRouter into the settings record, as the pages do.
    bool Find() {
        std::string address;
        const bool ok = FindRouter(DiscoverRouter, g_settings.routerAddressBytes, address, g_settings.routerPort);
        g_settings.routerAddress = address;
        return ok;
    }
};

}  // namespace

TEST_F(Lab, DiscoveryFindsTheRouterOnItsPort) {
    Use("fixed-same");
    ASSERT_TRUE(Find());
    EXPECT_EQ(g_settings.routerAddress.view(), "192.168.123.254");
    EXPECT_EQ(g_settings.routerAddressBytes[3], 254);
    EXPECT_EQ(g_settings.routerPort, 80);

    Use("port81");
    ASSERT_TRUE(Find());
    EXPECT_EQ(g_settings.routerPort, 81);
    uint8_t needsAuth = 9;
    EXPECT_TRUE(CheckRouterPage(g_settings.routerAddress.str(), g_settings.routerPort, needsAuth));
    EXPECT_EQ(needsAuth, 0);
}

TEST_F(Lab, SilentRouterFailsAfterOneSecond) {
    Use("router-silent");
    const double s = SecondsOf([&] { EXPECT_FALSE(Find()); });
    EXPECT_GE(s, 0.9);
    EXPECT_LT(s, 2.0);
    EXPECT_TRUE(g_settings.routerAddress.empty());
    EXPECT_EQ(g_settings.routerPort, 80);
}

TEST_F(Lab, LoginStyles) {
    struct Case {
        const char* scenario;
        bool pageOpen;
        uint8_t needsAuth;
        bool presetLogsIn;
        const char* typed;  // then a typed password, when the preset is refused
    } cases[] = {
        {"dhcp-open", true, 0, true, nullptr},
        {"login-cgi", false, 0, true, nullptr},
        {"login-cgi-custom", false, 0, false, "MyRouter1"},
        {"login-basic", false, 1, true, nullptr},
        {"login-basic-custom", false, 1, false, "MyRouter1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Use(c.scenario);
        ASSERT_TRUE(Find());
        const std::string url = g_settings.routerAddress.str();
        uint8_t needsAuth = 9;
        EXPECT_EQ(CheckRouterPage(url, g_settings.routerPort, needsAuth), c.pageOpen);
        EXPECT_EQ(needsAuth, c.needsAuth);
        if (!c.pageOpen) PresetCredentials(g_settings, needsAuth);
        EXPECT_EQ(LoginRouter(url, g_settings.routerPort, g_settings.loginUser.str(),
                              g_settings.loginPassword.str()),
                  c.presetLogsIn);
        if (c.typed) {
            ApplyTypedPassword(g_settings, "wrong", needsAuth);
            EXPECT_FALSE(LoginRouter(url, g_settings.routerPort, g_settings.loginUser.str(),
                                     g_settings.loginPassword.str()));
            ApplyTypedPassword(g_settings, c.typed, needsAuth);
            EXPECT_TRUE(LoginRouter(url, g_settings.routerPort, g_settings.loginUser.str(),
                                    g_settings.loginPassword.str()));
        }
    }
}

TEST_F(Lab, PasswordReachesTheLoginCgiEncoded) {
    Use("login-cgi-custom");
    ASSERT_TRUE(Find());
    EXPECT_FALSE(
        LoginRouter(g_settings.routerAddress.str(), g_settings.routerPort, "admin", "a&b=c d"));
    EXPECT_NE(LabLog().find("/cgi-bin/logi?rc=@&PS=a%26b%3Dc%20d&rd=menu"), std::string::npos)
        << LabLog();
}

TEST_F(Lab, DhcpProbe) {
    uint8_t answered = 9;
    Use("fixed-other-subnet");
    ASSERT_TRUE(Find());  // the broadcast answer reaches a PC in another subnet too
    EXPECT_TRUE(ProbeDhcpServer(answered));
    EXPECT_EQ(answered, 1);
    Use("fixed-other-nodhcp");
    const double s = SecondsOf([&] { EXPECT_TRUE(ProbeDhcpServer(answered)); });
    EXPECT_EQ(answered, 0);
    EXPECT_GE(s, 1.9);
}

TEST_F(Lab, PcAddressPerScenario) {
    uint8_t dhcp = 9;
    uint32_t address = 0, gateway = 0;
    std::string name;

    Use("dhcp-open");
    ASSERT_TRUE(GetPcAddress(dhcp, address, gateway, name, 10));
    EXPECT_EQ(dhcp, 1);
    EXPECT_EQ(name, "pc0");
    EXPECT_EQ(address, inet_addr("192.168.123.100"));
    EXPECT_EQ(gateway, inet_addr("192.168.123.254"));
    PcIpInfo info;
    ASSERT_TRUE(GetPcIpInfo(info));
    EXPECT_EQ(info.dns1.view(), "192.0.2.1");
    EXPECT_TRUE(info.dns2.empty());
    EXPECT_EQ(info.subnetMask.view(), "255.255.255.0");

    Use("fixed-same");
    ASSERT_TRUE(GetPcAddress(dhcp, address, gateway, name, 1));
    EXPECT_EQ(dhcp, 0);
    EXPECT_EQ(address, inet_addr("192.168.123.10"));

    Use("no-address");
    double s = SecondsOf([&] { EXPECT_FALSE(GetPcAddress(dhcp, address, gateway, name, 3)); });
    EXPECT_GE(s, 1.9);  // n - 1 waits of one second
    EXPECT_LT(s, 3.0);
    ASSERT_TRUE(GetPcIpInfo(info));
    EXPECT_EQ(info.ipAddress.view(), "0.0.0.0");

    ASSERT_EQ(RunProgram({"ip", "addr", "add", "169.254.7.8/16", "dev", "pc0"}), 0);
    EXPECT_FALSE(GetPcAddress(dhcp, address, gateway, name, 1));
    EXPECT_TRUE(GetPcIpInfo(info));
    EXPECT_EQ(info.ipAddress.view(), "169.254.7.8");
}

TEST_F(Lab, PingAgreesWithIputils) {
    Use("dhcp-open");
    struct Case {
        const char* address;
        bool reachable;
    } cases[] = {
        {"192.168.123.254", true},  // the router
        {"60.8.1.7", true},         // through the router to the fake Internet
        {"198.18.0.1", false},      // the router answers "unreachable"
        {"192.168.123.77", false},  // nobody there on the LAN
        {"203.0.113.99", false},    // dropped without a word in the fake Internet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const bool iputils = RunProgram({"ping", "-q", "-c", "1", "-W", "1", c.address}) == 0;
        EXPECT_EQ(iputils, c.reachable);
        EXPECT_EQ(Ping(c.address, 1), c.reachable);
    }
    double s = SecondsOf([] { EXPECT_TRUE(PingRouter("192.168.123.254")); });
    EXPECT_LT(s, 0.5);  // answered at once: no pause
    s = SecondsOf([] { EXPECT_FALSE(Ping("203.0.113.99", 2)); });
    EXPECT_GE(s, 2.9);  // 2 x (1000 ms + 500 ms)
    EXPECT_LT(s, 4.0);
    // An unreachable answer ends its try early, but the try still fails.
    s = SecondsOf([] { EXPECT_FALSE(Ping("198.18.0.1", 2)); });
    EXPECT_LT(s, 2.9);
    EXPECT_FALSE(Ping("not-an-address", 1));
    // No host: the PC itself would answer for 0.0.0.0 (iputils counts that), a broadcast or a
    // multicast address is nobody in particular.
    EXPECT_EQ(RunProgram({"ping", "-q", "-c", "1", "-W", "1", "0.0.0.0"}), 0);
    for (const char* address : {"0.0.0.0", "192.168.123.255", "224.0.0.1"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(Ping(address, 1));
    }
}

// Where NetworkManager manages the adapter, its profile's method decides the DHCP flag; the
// address's lifetime decides only where it does not. A stand-in nmcli answers for a profile,
// since a real NetworkManager cannot be made to hold a permanent address under method auto or
// a lease under manual (network_manager_lab_test checks the flag against the real one).
TEST_F(Lab, DhcpFlagFollowsTheNetworkManagerMethod) {
    char pattern[] = "/tmp/qarvel-nmcli-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        std::ofstream script(folder + "/nmcli");
        script << "#!/bin/sh\n"
                  "case \"$*\" in\n"
                  "  \"-g GENERAL.CON-UUID device show pc0\") echo ef4650d9-59b3-4c91-a2e9-0ba644f8e93c ;;\n"
                  "  \"-g ipv4.method connection show uuid ef4650d9-59b3-4c91-a2e9-0ba644f8e93c\") "
                  "cat \"$0.method\" ;;\n"
                  "  *) exit 10 ;;\n"
                  "esac\n";
    }
    chmod((folder + "/nmcli").c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const auto flag = [&](const char* method) {
        if (method) {
            std::ofstream(folder + "/nmcli.method") << method << "\n";
            setenv("PATH", (folder + ":" + path).c_str(), 1);
        }
        uint8_t dhcp = 9;
        uint32_t address = 0, gateway = 0;
        std::string adapter;
        EXPECT_TRUE(GetPcAddress(dhcp, address, gateway, adapter, 5));
        setenv("PATH", path.c_str(), 1);
        return dhcp;
    };
    Use("fixed-same");  // a permanent address
    EXPECT_EQ(flag(nullptr), 0);
    EXPECT_EQ(flag("auto"), 1);
    Use("dhcp-open");  // a leased address
    EXPECT_EQ(flag(nullptr), 1);
    EXPECT_EQ(flag("manual"), 0);
    std::filesystem::remove_all(folder);
}

// What goes out: an echo request with the 18 bytes of the program's text and a TTL of 128, seen
// on the loopback by a raw socket of the test's own.
TEST_F(Lab, PingRequestCarriesItsTextWithTtl128) {
    const int watcher = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    ASSERT_GE(watcher, 0) << "the lab runs the tests as root";
    EXPECT_TRUE(Ping("127.0.0.1", 1));
    bool seen = false;
    uint8_t packet[1500];
    for (ssize_t n; !seen && (n = recv(watcher, packet, sizeof(packet), MSG_DONTWAIT)) > 0;) {
        const std::size_t header = (packet[0] & 0x0F) * 4u;
        if (static_cast<std::size_t>(n) < header + 8 || packet[header] != 8) continue;  // requests
        seen = true;
        EXPECT_EQ(packet[8], 128) << "TTL";
        EXPECT_EQ(std::string(reinterpret_cast<char*>(packet) + header + 8, n - header - 8),
                  "#Ping by Vexo/0293");
    }
    close(watcher);
    EXPECT_TRUE(seen);
}

// What counts as the answer: an echo reply with our identifier and sequence and exactly the
// 18 bytes sent; an ICMP error quoting our request ends the try.
TEST(PingReply, OnlyOurEighteenByteReplyCounts) {
    const auto reply = [](uint16_t id, uint16_t sequence, std::size_t data, bool withIpHeader) {
        const std::size_t at = withIpHeader ? 20 : 0;
        std::vector<uint8_t> p(at + 8 + data, 'x');
        std::fill(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(at + 8), 0);
        if (withIpHeader) p[0] = 0x45;
        p[at + 4] = static_cast<uint8_t>(id >> 8);
        p[at + 5] = static_cast<uint8_t>(id);
        p[at + 6] = static_cast<uint8_t>(sequence >> 8);
        p[at + 7] = static_cast<uint8_t>(sequence);
        return p;
    };
    const struct {
        std::vector<uint8_t> packet;
        bool raw;
        IcmpVerdict verdict;
    } cases[] = {
        {reply(7, 3, 18, false), false, IcmpVerdict::Reply},
        {reply(7, 3, 18, true), true, IcmpVerdict::Reply},
        {reply(7, 3, 17, false), false, IcmpVerdict::Ignore},
        {reply(7, 3, 19, true), true, IcmpVerdict::Ignore},
        {reply(7, 3, 0, false), false, IcmpVerdict::Ignore},
        {reply(8, 3, 18, false), false, IcmpVerdict::Ignore},
        {reply(7, 2, 18, true), true, IcmpVerdict::Ignore},
        {reply(7, 3, 18, true), false, IcmpVerdict::Ignore},  // a header where none belongs
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(ClassifyIcmpPacket(c.packet.data(), c.packet.size(), c.raw, 7, 3, 18), c.verdict)
            << "case " << i;
    }
    // Destination unreachable, quoting our request behind its own IP header.
    std::vector<uint8_t> error(20 + 8 + 20 + 8, 0);
    error[0] = error[28] = 0x45;  // the two IP headers
    error[20] = 3;                // destination unreachable
    error[21] = 1;
    error[48] = 8;  // the quoted echo request: identifier 7, sequence 3
    error[53] = 7;
    error[55] = 3;
    EXPECT_EQ(ClassifyIcmpPacket(error.data(), error.size(), true, 7, 3, 18),
              IcmpVerdict::ErrorForUs);
    EXPECT_EQ(ClassifyIcmpPacket(error.data(), error.size(), true, 7, 4, 18), IcmpVerdict::Ignore);
}

int main(int argc, char** argv) {
    RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
