// The PC side against a real NetworkManager, the lab's own (the nm-* scenarios): the switch to
// automatic addressing when no lease comes, the DHCP flag, and the dial-up phone book; and the
// lab's NetworkManager itself, which must leave nothing behind on the machine.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pcnet/adapter_inventory.h"
#include "pcnet/command.h"
#include "pcnet/network_manager.h"
#include "pcnet/ras_entry_list.h"
#include "pcnet/switch_to_dhcp.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using namespace qarvel::test;

namespace {

constexpr const char kProfile[] = "Wired connection 1";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A keyfile less the lines NetworkManager keeps for itself (when the profile was last up).
std::string WithoutTimestamps(const std::string& keyfile) {
    std::istringstream lines(keyfile);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("timestamp=", 0) != 0) kept += line + "\n";
    return kept;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Every process whose command line or environment mentions text.
std::vector<std::string> ProcessesMentioning(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& pid : Names("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const char* part : {"/cmdline", "/environ"})
            if (ReadFile("/proc/" + pid + part).find(text) != std::string::npos) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

// The checkpoints NetworkManager holds; -1 when it cannot be asked.
int Checkpoints() {
    std::string reply;
    if (RunProgram({"busctl", "--system", "get-property", "org.freedesktop.NetworkManager",
                    "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager",
                    "Checkpoints"},
                   &reply) != 0)
        return -1;
    return std::atoi(reply.c_str() + reply.find(' ') + 1);  // "ao N …"
}

// What switches the PC to automatic addressing, run as another user (as a desktop's user runs
// the wizard): its result.
SwitchResult SwitchAsNobody() {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!BecomeNobody()) _exit(100);
        _exit(static_cast<int>(SwitchPcToDhcp("pc0")));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<SwitchResult>(WEXITSTATUS(status)) : SwitchResult::Refused;
}

AdapterEntry Pc0() {
    std::vector<AdapterEntry> adapters;
    ListAdapters(adapters);
    return adapters.empty() ? AdapterEntry{} : adapters.front();
}

}  // namespace

// No DHCP server: after the switch's 20 s wait for a lease the checkpoint is rolled back, and the
// PC's fixed address, gateway and DNS server come back; the profile on disk is as it was, but
// for NetworkManager's own timestamp, and no checkpoint is left.
TEST(NetworkManager, ASwitchWithoutALeasePutsTheProfileBackAsItWas) {
    ASSERT_TRUE(UseScenario("nm-fixed-other-nodhcp"));
    const std::string file = LabNetworkManagerProfiles() + "/" + kProfile + ".nmconnection";
    const std::string before = WithoutTimestamps(ReadFile(file));
    ASSERT_NE(before.find("method=manual"), std::string::npos) << before;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SwitchPcToDhcp("pc0"), SwitchResult::NoLease);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 19.0);  // the whole wait, not a rollback by NetworkManager's own clock

    const AdapterEntry pc0 = Pc0();
    EXPECT_EQ(pc0.ipAddress, "10.0.0.10");
    EXPECT_EQ(pc0.subnetMask, "255.255.255.0");
    EXPECT_EQ(pc0.gateway, "10.0.0.1");
    const std::string nmcli = FindProgram("nmcli");
    const std::string uuid = ActiveProfile(nmcli, "pc0");
    EXPECT_EQ(ProfileSetting(nmcli, uuid, "connection.id"), kProfile);
    EXPECT_EQ(ProfileSetting(nmcli, uuid, "ipv4.method"), "manual");
    EXPECT_EQ(ProfileSetting(nmcli, uuid, "ipv4.dns"), "192.0.2.1");
    EXPECT_EQ(WithoutTimestamps(ReadFile(file)), before);
    EXPECT_EQ(Checkpoints(), 0);
}

// A profile is changed by its UUID, never by a name: the active "Lab:one" is switched (and put
// back), not the other profile whose name is "Lab\:one" as nmcli's terse output spells the first.
TEST(NetworkManager, TheSwitchChangesTheActiveProfileByItsUuid) {
    ASSERT_TRUE(UseScenario("nm-fixed-other-nodhcp"));
    const std::string nmcli = FindProgram("nmcli");
    const std::string uuid = ActiveProfile(nmcli, "pc0");
    ASSERT_TRUE(IsProfileUuid(uuid)) << uuid;
    ASSERT_EQ(RunProgram({"nmcli", "connection", "modify", "uuid", uuid, "connection.id", "Lab:one"}), 0);
    ASSERT_EQ(RunProgram({"nmcli", "connection", "add", "type", "ethernet", "con-name", "Lab\\:one", "ifname",
                          "decoy0", "autoconnect", "no", "ipv4.method", "manual", "ipv4.addresses",
                          "10.9.9.9/24"}),
              0);
    EXPECT_EQ(SwitchPcToDhcp("pc0"), SwitchResult::NoLease);  // the profile is put back
    EXPECT_EQ(ActiveProfile(nmcli, "pc0"), uuid);
    EXPECT_EQ(ProfileSetting(nmcli, uuid, "connection.id"), "Lab:one");
    EXPECT_EQ(ProfileSetting(nmcli, uuid, "ipv4.method"), "manual");
    std::string decoy;
    RunProgram({"nmcli", "-g", "ipv4.method,ipv4.addresses", "connection", "show", "id", "Lab\\:one"}, &decoy);
    EXPECT_EQ(decoy, "manual\n10.9.9.9/24\n") << "the other profile was changed";
}

// A switch that cannot happen says why, and changes nothing: no NetworkManager (and not root),
// a NetworkManager whose policy refuses the user, a device that another program's change
// (a checkpoint of its own) holds.
TEST(NetworkManager, ASwitchThatCannotHappenSaysWhyAndChangesNothing) {
    const struct {
        const char* scenario;
        bool othersCheckpoint;
        SwitchResult result;
    } cases[] = {
        {"fixed-other-nodhcp", false, SwitchResult::NetworkManagerNotRunning},
        {"nm-root-only", false, SwitchResult::NotAuthorised},
        {"nm-fixed-other-nodhcp", true, SwitchResult::ProfileUnchangeable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ASSERT_TRUE(UseScenario(c.scenario));
        const std::string keyfile = LabNetworkManagerProfiles() + "/" + kProfile + ".nmconnection";
        const std::string before = ReadFile(keyfile);
        if (c.othersCheckpoint) {
            ASSERT_EQ(RunProgram({"busctl", "--system", "call", "org.freedesktop.NetworkManager",
                                  "/org/freedesktop/NetworkManager",
                                  "org.freedesktop.NetworkManager", "CheckpointCreate", "aouu",
                                  "0", "600", "0"}),
                      0);  // every device
        }
        EXPECT_EQ(SwitchAsNobody(), c.result);
        EXPECT_EQ(Pc0().ipAddress, "10.0.0.10");
        EXPECT_EQ(ReadFile(keyfile), before);
    }
}

// The switch's program or NetworkManager itself killed while it waits for a lease: the device
// and the profile come back as they were, by NetworkManager's own rollback of the checkpoint
// (or, when it restarts, from the profile on disk, which the switch has not touched yet). The
// program that lived on does not call it a success.
TEST(NetworkManager, ASwitchCutShortLeavesTheSettingsAsTheyWere) {
    const std::string bin = BinaryDirectory();
    char tourFolder[] = "/tmp/qarvel-nm-tour-XXXXXX";
    ASSERT_NE(mkdtemp(tourFolder), nullptr);
    const struct {
        const char* killed;
        std::vector<std::string> argv;
    } cases[] = {
        {"qarvel-cli", {bin + "/qarvel-cli", "status", "--switch-addressing", "--json"}},
        {"qarvel-wizard", {bin + "/qarvel-wizard", "--tour", tourFolder}},
        {"NetworkManager", {bin + "/qarvel-cli", "status", "--switch-addressing", "--json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killed);
        ASSERT_TRUE(UseScenario("nm-fixed-other-nolease"));
        const std::string file = LabNetworkManagerProfiles() + "/" + kProfile + ".nmconnection";
        const std::string before = WithoutTimestamps(ReadFile(file));
        ChildProcess program({.argv = c.argv,
                              .env = {{"QT_QPA_PLATFORM", "offscreen"},
                                      {"QARVEL_TOUR_PICTURES", "no"},
                                      {"LC_ALL", "C.UTF-8"}},
                              .out = ChildSpec::Sink::Pipe,
                              .err = ChildSpec::Sink::Null});
        ASSERT_TRUE(program.Started());
        // The switch is under way once the fixed address is gone from the device.
        bool underWay = false;
        for (int i = 0; i < 600 && !underWay; ++i) {
            underWay = Pc0().ipAddress != "10.0.0.10";
            if (!underWay) usleep(100'000);
        }
        ASSERT_TRUE(underWay) << "the switch never began";
        usleep(2'000'000);  // well into the wait for a lease
        if (std::string(c.killed) == "NetworkManager") {
            ASSERT_EQ(RunProgram({std::getenv("QARVEL_LAB_SCRIPT"), "restart-networkmanager",
                                  std::getenv("QARVEL_LAB")}),
                      0);
            const std::string out = program.Read();
            EXPECT_EQ(program.Wait(), 3) << out;
            EXPECT_NE(out.find("\"switch-no-lease\""), std::string::npos) << out;
        } else {
            kill(program.Pid(), SIGKILL);
            EXPECT_EQ(program.Wait(), 128 + SIGKILL);
        }
        // Back within NetworkManager's rollback time, with room for a loaded machine.
        bool back = false;
        for (int i = 0; i < 10 * (static_cast<int>(kSwitchRollbackSeconds) + 30) && !back; ++i) {
            const AdapterEntry pc0 = Pc0();
            back = pc0.ipAddress == "10.0.0.10" && pc0.gateway == "10.0.0.1";
            if (!back) usleep(100'000);
        }
        EXPECT_TRUE(back) << Pc0().ipAddress;
        EXPECT_EQ(WithoutTimestamps(ReadFile(file)), before);
        const std::string nmcli = FindProgram("nmcli");
        EXPECT_EQ(ProfileSetting(nmcli, ActiveProfile(nmcli, "pc0"), "ipv4.method"), "manual");
        EXPECT_EQ(Checkpoints(), 0);
    }
    std::filesystem::remove_all(tourFolder);
}

namespace {

// DHCP clients running in this network namespace (the lab's pc), whatever other labs run.
std::vector<std::string> DhcpClientsHere() {
    std::vector<std::string> found;
    const std::string here = std::filesystem::read_symlink("/proc/self/ns/net");
    for (const std::string& pid : Names("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const std::string net = std::filesystem::read_symlink("/proc/" + pid + "/ns/net", error);
        const std::string comm = ReadFile("/proc/" + pid + "/comm");
        if (!error && net == here && (comm == "dhclient\n" || comm == "dhcpcd\n" || comm == "udhcpc\n"))
            found.push_back(pid);
    }
    return found;
}

// Waits until the switch has taken the fixed address off the device.
bool SwitchUnderWay() {
    for (int i = 0; i < 600; ++i) {
        if (Pc0().ipAddress != "10.0.0.10") return true;
        usleep(100'000);
    }
    return false;
}

}  // namespace

// A switch stopped on its way, with and without NetworkManager: no lease, a signal in the
// wait for one, NetworkManager killed in it. Each row: what the command says (exit status,
// failure, the words on standard error) and what the PC holds when it has ended: its address
// and gateway back, its profile fixed, no checkpoint and no DHCP client of ours left running.
TEST(NetworkManager, ASwitchStoppedOnItsWaySaysWhatThePcHolds) {
    const std::string lab = std::getenv("QARVEL_LAB") ? std::getenv("QARVEL_LAB") : "";
    const std::string script = std::getenv("QARVEL_LAB_SCRIPT") ? std::getenv("QARVEL_LAB_SCRIPT") : "";
    const struct {
        const char* name;
        const char* scenario;
        int signal;            // sent to qarvel-cli in the wait; 0: none
        bool killManager;      // NetworkManager killed in the wait, started again afterwards
        int exit;
        const char* failure;
        const char* reason;    // null: none
        const char* said;
    } rows[] = {
        {"dhclient, no lease", "fixed-other-nolease", 0, false, 3, "switch-no-lease", nullptr,
         "previous network settings were put back"},
        {"dhclient, Ctrl-C", "fixed-other-nolease", SIGINT, false, 130, "interrupted",
         "switch-put-back", "Stopped. This computer's previous network settings were put back"},
        {"dhclient, SIGTERM", "fixed-other-nolease", SIGTERM, false, 143, "interrupted",
         "switch-put-back", "Stopped. This computer's previous network settings were put back"},
        {"NetworkManager, SIGHUP", "nm-fixed-other-nolease", SIGHUP, false, 129, "interrupted",
         "switch-put-back", "Stopped. This computer's previous network settings were put back"},
        {"NetworkManager killed", "nm-fixed-other-nolease", 0, true, 3, "switch-no-networkmanager",
         nullptr, "NetworkManager stopped during the switch"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(UseScenario(row.scenario));
        const std::string errFile = "/tmp/qarvel-switch-stop-" + std::to_string(getpid());
        ChildProcess cli({.argv = {BinaryDirectory() + "/qarvel-cli", "status", "--switch-addressing", "--json"},
                          .env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}},
                          .out = ChildSpec::Sink::Pipe,
                          .err = ChildSpec::Sink::File,
                          .errFile = errFile});
        ASSERT_TRUE(cli.Started());
        ASSERT_TRUE(SwitchUnderWay()) << "the switch never began";
        usleep(2'000'000);  // well into the wait for a lease
        if (row.signal) kill(cli.Pid(), row.signal);
        if (row.killManager) ASSERT_EQ(RunProgram({script, "stop-networkmanager", lab}), 0);
        const std::string out = cli.Read();
        EXPECT_EQ(cli.Wait(), row.exit) << out;
        const std::string err = ReadFile(errFile);
        std::filesystem::remove(errFile);
        EXPECT_NE(out.find(std::string("\"failure\":\"") + row.failure + "\""), std::string::npos) << out;
        if (row.reason)
            EXPECT_NE(out.find(std::string("\"reason\":\"") + row.reason + "\""), std::string::npos) << out;
        EXPECT_NE(err.find(row.said), std::string::npos) << err;
        if (row.killManager) {
            // Said while the device had nothing; NetworkManager started again puts it back.
            ASSERT_EQ(RunProgram({script, "restart-networkmanager", lab}), 0);
            for (int i = 0; i < 300 && Pc0().ipAddress != "10.0.0.10"; ++i) usleep(100'000);
        }
        // What the words said is what the PC holds, at once and a while later.
        for (int look = 0; look < 2; ++look) {
            const AdapterEntry pc0 = Pc0();
            EXPECT_EQ(pc0.ipAddress, "10.0.0.10") << look;
            EXPECT_EQ(pc0.gateway, "10.0.0.1") << look;
            EXPECT_TRUE(DhcpClientsHere().empty()) << look;
            if (look == 0) usleep(3'000'000);
        }
        if (std::string(row.scenario).starts_with("nm-")) {
            const std::string nmcli = FindProgram("nmcli");
            EXPECT_EQ(ProfileSetting(nmcli, ActiveProfile(nmcli, "pc0"), "ipv4.method"), "manual");
            EXPECT_EQ(Checkpoints(), 0);
        }
    }
}

// The active profile's method is the DHCP flag: a lease NetworkManager took, a fixed profile.
TEST(NetworkManager, TheProfilesMethodIsTheDhcpFlag) {
    const struct {
        const char* scenario;
        uint8_t dhcp;
    } cases[] = {{"nm-dhcp", 1}, {"nm-fixed-same", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ASSERT_TRUE(UseScenario(c.scenario));
        uint8_t dhcp = 9;
        uint32_t address = 0, gateway = 0;
        std::string adapter;
        ASSERT_TRUE(GetPcAddress(dhcp, address, gateway, adapter, 5));
        EXPECT_EQ(dhcp, c.dhcp);
        EXPECT_EQ(adapter, "pc0");
    }
}

// Dial-up profiles as nmcli makes them, next to the wired profile and a Wi-Fi one: each read
// with its user, its PPPoE service or its server, and a tunnel's fixed client address.
TEST(NetworkManager, ThePhoneBookReadsDialUpProfiles) {
    ASSERT_TRUE(UseScenario("nm-fixed-same"));
    const std::vector<std::vector<std::string>> profiles = {
        {"nmcli", "connection", "add", "type", "pppoe", "con-name", "DSL: Provider", "ifname",
         "ppp0", "pppoe.parent", "pc0", "pppoe.username", "user@isp.example", "pppoe.service",
         "fast"},
        {"nmcli", "connection", "add", "type", "vpn", "con-name", "Office PPTP", "vpn-type", "pptp",
         "vpn.data", "gateway=vpn.example.com, user=alice"},
        {"nmcli", "connection", "add", "type", "vpn", "con-name", "Branch L2TP", "vpn-type", "l2tp",
         "vpn.data", "gateway=203.0.113.9, user=bob", "ipv4.method", "manual", "ipv4.addresses",
         "10.1.2.3/32"},
        {"nmcli", "connection", "add", "type", "wifi", "con-name", "Home Wi-Fi", "ssid", "Home"},
    };
    for (const auto& add : profiles) ASSERT_EQ(RunProgram(add), 0) << add[6];

    CRasEntryList book(PhoneBookSource{"", FindProgram("nmcli")});
    ASSERT_TRUE(book.Load());
    const auto entry = [&](const std::string& name) {
        for (const RasEntry& e : book.Entries())
            if (e.name == name) return e;
        return RasEntry{};
    };
    const RasEntry dsl = entry("DSL: Provider");  // nmcli's terse output escapes the colon
    EXPECT_EQ(dsl.kind, RasKind::Pppoe);
    EXPECT_EQ(dsl.user, "user@isp.example");
    EXPECT_EQ(dsl.service, "fast");
    const RasEntry pptp = entry("Office PPTP");
    EXPECT_EQ(pptp.kind, RasKind::Pptp);
    EXPECT_EQ(pptp.user, "alice");
    EXPECT_EQ(pptp.service, "vpn.example.com");
    EXPECT_EQ(pptp.address, "");
    const RasEntry l2tp = entry("Branch L2TP");
    EXPECT_EQ(l2tp.kind, RasKind::L2tp);
    EXPECT_EQ(l2tp.user, "bob");
    EXPECT_EQ(l2tp.service, "203.0.113.9");
    EXPECT_EQ(l2tp.address, "10.1.2.3");

    std::string user, service, address, server;
    ASSERT_TRUE(book.FindPppoeAccount(user, service));
    EXPECT_EQ(user, "user@isp.example");
    EXPECT_EQ(service, "fast");
    ASSERT_TRUE(book.FindL2tpAccount(user, address, server));
    EXPECT_EQ(server, "203.0.113.9");

    // No NetworkManager on the lab's bus: nmcli answers, the book is empty.
    ASSERT_TRUE(UseScenario("fixed-same"));
    CRasEntryList none(PhoneBookSource{"", FindProgram("nmcli")});
    EXPECT_FALSE(none.Load());
}

// A lab with NetworkManager, made from this test's network and taken down again: the network
// it was made from keeps its addresses and routes, /run is as it was, and no process of that
// lab is left.
TEST(NetworkManager, TheLabsNetworkManagerLeavesNothingBehind) {
    const auto network = [] {
        std::string addresses, routes;
        RunProgram({"ip", "-4", "-brief", "addr"}, &addresses);  // no lifetimes
        RunProgram({"ip", "-4", "route"}, &routes);
        return addresses + routes;
    };
    const std::string networkBefore = network();
    const std::set<std::string> runBefore = Names("/run");
    ASSERT_NE(networkBefore.find("127.0.0.1"), std::string::npos) << networkBefore;

    const char* script = std::getenv("QARVEL_LAB_SCRIPT");
    ASSERT_NE(script, nullptr);
    std::string up;
    ASSERT_EQ(RunProgram({script, "up", "nm-fixed-other-subnet"}, &up), 0);
    const std::string lab = up.substr(up.find("LAB=") + 4, 10);
    std::string devices;
    EXPECT_EQ(
        RunProgram({script, "exec", lab, "nmcli", "-t", "-f", "DEVICE,STATE", "device"}, &devices),
        0);
    EXPECT_NE(devices.find("pc0:connected"), std::string::npos) << devices;
    EXPECT_FALSE(ProcessesMentioning(lab).empty());
    ASSERT_EQ(RunProgram({script, "down", lab}), 0);

    EXPECT_EQ(network(), networkBefore);
    EXPECT_EQ(Names("/run"), runBefore);
    EXPECT_EQ(Names("/run/qarvel-lab").count(lab), 0u);
    EXPECT_TRUE(ProcessesMentioning(lab).empty());
}

int main(int argc, char** argv) {
    RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
