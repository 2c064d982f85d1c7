#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pcnet/command.h"
#include "pcnet/network_manager.h"
#include "pcnet/switch_to_dhcp.h"

using namespace qarvel;

TEST(SwitchToDhcp, InterfaceNamesHandedToCommands) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"eth0", true},         {"enp0s31f6", true},
        {"wlan0.100", true},    {"br-lan_1", true},
        {"veth@if2", true},     {"", false},
        {"-evil", false},       {"a b", false},
        {"eth0;reboot", false}, {"0123456789abcdef", false},  // 16 characters
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeInterfaceName(c.name), c.safe) << c.name;
    EXPECT_EQ(SwitchPcToDhcp("--help"), SwitchResult::Refused);  // before anything runs
}

TEST(SwitchToDhcp, NetworkManagerClearsTheFixedValues) {
    // The running connection by its interface, then the stored profile by its UUID; nothing
    // of ours (such as a DHCP time-out) is left in the profile.
    const std::string uuid = "ef4650d9-59b3-4c91-a2e9-0ba644f8e93c";
    EXPECT_EQ(NetworkManagerRuntimeCommand("/usr/bin/nmcli", "eth0"),
              (Argv{"/usr/bin/nmcli", "device", "modify", "eth0", "ipv4.method", "auto",
                    "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.dns", ""}));
    EXPECT_EQ(NetworkManagerStoreCommand("/usr/bin/nmcli", uuid),
              (Argv{"/usr/bin/nmcli", "connection", "modify", "uuid", uuid, "ipv4.method", "auto",
                    "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.dns", ""}));
    // Only a UUID is taken for one: never a name, an option or an escape.
    for (const char* text : {"ef4650d9-59b3-4c91-a2e9-0ba644f8e93c", "EF4650D9-59B3-4C91-A2E9-0BA644F8E93C"})
        EXPECT_TRUE(IsProfileUuid(text)) << text;
    for (const char* text : {"", "--", "Lab\\:one", "-x", "ef4650d9-59b3-4c91-a2e9-0ba644f8e93", "ef4650d9x59b3-4c91-a2e9-0ba644f8e93c",
                             "ef4650d9-59b3-4c91-a2e9-0ba644f8e93g"})
        EXPECT_FALSE(IsProfileUuid(text)) << text;
    EXPECT_EQ(UnescapeTerse("a\\:b\\\\c"), "a:b\\c");
}

// What the interface had, read from ip's own listing, as the restore hands it back.
TEST(SwitchToDhcp, IpListingsBecomeWhatIsPutBack) {
    EXPECT_EQ(ParseIpAddresses("2: pc0    inet 10.0.0.10/24 brd 10.0.0.255 scope global pc0\\"
                               "       valid_lft forever preferred_lft forever\n"
                               "2: pc0    inet 10.0.0.11/32 scope global pc0\n"
                               "2: pc0    inet 10.0.0.300/24 scope global pc0\n"),
              (std::vector<std::string>{"10.0.0.10/24", "10.0.0.11/32"}));
    EXPECT_EQ(ParseIpRoutes("default via 10.0.0.1 linkdown\n"
                            "10.0.0.0/24 proto kernel scope link src 10.0.0.10\n"
                            "192.0.2.0/24 via 10.0.0.2 metric 5\n"
                            "198.18.0.0/15 via 10.0.0.3; reboot\n"),
              (std::vector<Argv>{{"default", "via", "10.0.0.1"},
                                 {"192.0.2.0/24", "via", "10.0.0.2", "metric", "5"}}));
}

// Each client stays in the foreground of the process started, which the switch stops on every
// way out: none forks away where its process id would be lost.
TEST(SwitchToDhcp, DhcpClientCommands) {
    unsetenv("QARVEL_DHCP_STATE_DIR");
    unsetenv("QARVEL_DHCLIENT_SCRIPT");
    EXPECT_EQ(DhcpClientCommand("/sbin/dhclient", "eth0"),
              (Argv{"/sbin/dhclient", "-4", "-d", "eth0"}));
    EXPECT_EQ(DhcpClientCommand("/usr/sbin/dhcpcd", "eth0"),
              (Argv{"/usr/sbin/dhcpcd", "-4", "-B", "eth0"}));
    EXPECT_EQ(DhcpClientCommand("/sbin/udhcpc", "eth0"),
              (Argv{"/sbin/udhcpc", "-f", "-i", "eth0"}));

    setenv("QARVEL_DHCP_STATE_DIR", "/run/x", 1);
    setenv("QARVEL_DHCLIENT_SCRIPT", "/opt/hook", 1);
    EXPECT_EQ(DhcpClientCommand("/sbin/dhclient", "pc0"),
              (Argv{"/sbin/dhclient", "-4", "-d", "-pf", "/run/x/dhclient.pid", "-lf",
                    "/run/x/dhclient.leases", "-sf", "/opt/hook", "pc0"}));
    EXPECT_EQ(DhcpClientCommand("/sbin/udhcpc", "pc0"),
              (Argv{"/sbin/udhcpc", "-f", "-p", "/run/x/udhcpc.pid", "-i", "pc0"}));
    unsetenv("QARVEL_DHCP_STATE_DIR");
    unsetenv("QARVEL_DHCLIENT_SCRIPT");
}

TEST(Command, RunsWithoutAShellAndWithATimeLimit) {
    const std::string sh = FindProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(FindProgram("no-such-program-anywhere").empty());

    std::string output;
    EXPECT_EQ(RunCommand({sh, "-c", "echo $0", "a;b"}, 5000, &output), 0);
    EXPECT_EQ(output, "a;b\n");  // the argument went in as it is
    EXPECT_EQ(RunCommand({sh, "-c", "exit 3"}, 5000), 3);
    EXPECT_EQ(RunCommand({"/nonexistent/program"}, 5000), 127);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand({sh, "-c", "sleep 10"}, 300), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    EXPECT_FALSE(StartDetached({"/nonexistent/program"}));
    EXPECT_TRUE(StartDetached({sh, "-c", "exit 0"}));
}
