#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pcnet/command.h"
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
    EXPECT_FALSE(SwitchPcToDhcp("--help"));  // refused before anything runs
}

TEST(SwitchToDhcp, NetworkManagerClearsTheFixedValues) {
    const std::vector<Argv> want = {
        {"/usr/bin/nmcli", "connection", "modify", "Wired 1", "ipv4.method", "auto",
         "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.dns", ""},
        {"/usr/bin/nmcli", "connection", "up", "Wired 1"},
    };
    EXPECT_EQ(NetworkManagerCommands("/usr/bin/nmcli", "Wired 1"), want);
}

TEST(SwitchToDhcp, DhcpClientCommands) {
    unsetenv("QARVEL_DHCP_STATE_DIR");
    unsetenv("QARVEL_DHCLIENT_SCRIPT");
    EXPECT_EQ(DhcpClientCommand("/sbin/dhclient", "eth0"), (Argv{"/sbin/dhclient", "-4", "eth0"}));
    EXPECT_EQ(DhcpClientCommand("/usr/sbin/dhcpcd", "eth0"),
              (Argv{"/usr/sbin/dhcpcd", "-4", "eth0"}));
    EXPECT_EQ(DhcpClientCommand("/sbin/udhcpc", "eth0"),
              (Argv{"/sbin/udhcpc", "-b", "-i", "eth0"}));

    setenv("QARVEL_DHCP_STATE_DIR", "/run/x", 1);
    setenv("QARVEL_DHCLIENT_SCRIPT", "/opt/hook", 1);
    EXPECT_EQ(DhcpClientCommand("/sbin/dhclient", "pc0"),
              (Argv{"/sbin/dhclient", "-4", "-pf", "/run/x/dhclient.pid", "-lf",
                    "/run/x/dhclient.leases", "-sf", "/opt/hook", "pc0"}));
    EXPECT_EQ(DhcpClientCommand("/sbin/udhcpc", "pc0"),
              (Argv{"/sbin/udhcpc", "-b", "-p", "/run/x/udhcpc.pid", "-i", "pc0"}));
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
