#include "pcnet/switch_to_dhcp.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "pcnet/adapter_inventory.h"
#include "pcnet/command.h"
#include "pcnet/network_manager.h"
#include "pcnet/network_manager_bus.h"
#include "router/validators.h"
#include "router/wait.h"

namespace qarvel {

namespace {

constexpr int kCommandTimeoutMs = 30000;
constexpr uint16_t kAddressTries = 20;
// Tries for the previous address to be back after a rollback.
constexpr uint16_t kRestoreTries = 10;
constexpr const char* kDhcpClients[] = {"dhclient", "dhcpcd", "udhcpc"};
// How long a DHCP client is given to end when asked, before it is made to.
constexpr int kClientStopMs = 3000;

std::string Env(const char* name) {
    const char* value = secure_getenv(name);
    return value ? value : "";
}

// "a.b.c.d/n".
bool IsCidr(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash + 1 >= text.size() || text.size() - slash > 3)
        return false;
    for (std::size_t i = slash + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return IsIpv4(std::string_view(text).substr(0, slash));
}

// A word of a route as ip prints it: letters, digits and ". / : _ -", not an option.
bool IsRouteWord(const std::string& word) {
    if (word.empty() || word.size() > 64 || word[0] == '-') return false;
    for (unsigned char c : word)
        if (!std::isalnum(c) && c != '.' && c != '/' && c != ':' && c != '_' && c != '-')
            return false;
    return true;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChooseDhcpClient() {
    const std::string configured = Env("QARVEL_DHCP_CLIENT");
    if (!configured.empty()) return FindProgram(configured);
    for (const char* client : kDhcpClients)
        if (std::string path = FindProgram(client); !path.empty()) return path;
    return {};
}

// A lease on the interface: a usable address with a finite lifetime (a fixed one lives for
// ever, so the address the switch removes never counts).
bool WaitForLease(const std::string& interface, uint16_t tries) {
    return WaitForAdapters(tries, [&](const std::vector<AdapterEntry>& adapters) {
        return std::any_of(adapters.begin(), adapters.end(), [&](const AdapterEntry& adapter) {
            return adapter.name == interface && adapter.dhcpEnabled &&
                   IsUsableAddress(adapter.ipAddress);
        });
    });
}

// Whether NetworkManager's policy refuses what the switch needs: a checkpoint, the device's
// running connection, and the stored profile (a system one, or one of the user's own).
bool RefusedByPolicy(NetworkManagerBus& bus) {
    const auto permissions = bus.Permissions();
    const auto no = [&](const char* name) {
        const auto it = permissions.find(std::string("org.freedesktop.NetworkManager.") + name);
        return it != permissions.end() && it->second == "no";
    };
    return no("checkpoint-rollback") || no("network-control") ||
           (no("settings.modify.system") && no("settings.modify.own"));
}

// What the interface had: its IPv4 addresses and routes, as ip lists them.
struct FixedSettings {
    std::vector<std::string> addresses;
    std::vector<Argv> routes;
};

FixedSettings ReadFixedSettings(const std::string& ip, const std::string& interface) {
    FixedSettings saved;
    if (ip.empty()) return saved;
    std::string output;
    if (RunCommand({ip, "-4", "-o", "addr", "show", "dev", interface}, kCommandTimeoutMs,
                   &output) == 0)
        saved.addresses = ParseIpAddresses(output);
    output.clear();
    if (RunCommand({ip, "-4", "route", "show", "dev", interface}, kCommandTimeoutMs, &output) == 0)
        saved.routes = ParseIpRoutes(output);
    return saved;
}

// The profile's IPv4 method ("manual", "auto"); empty when NetworkManager does not tell.
std::string ProfileMethod(const std::string& nmcli, const std::string& profile) {
    std::string output;
    if (nmcli.empty() || profile.empty() ||
        RunCommand({nmcli, "-g", "ipv4.method", "connection", "show", "uuid", profile},
                   kCommandTimeoutMs, &output) != 0)
        return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return IsRouteWord(output) ? output : std::string();
}

SwitchReport g_report;

// Whether the adapter holds the addresses it had before the switch, in any order.
bool AddressesAsBefore(std::vector<std::string> now) {
    std::vector<std::string> before = g_report.addressesBefore;
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    return now == before;
}

// A pause that a stop request does not cut short (the waits of the switch itself end early;
// the wait for what is put back must not).
void PauseWhilePuttingBack(uint32_t ms) {
    if (StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else WaitWithMessages(ms);
}

// Waits, up to kRestoreTries seconds, until the adapter holds the addresses it had before the
// switch again (a rollback takes NetworkManager a moment); a stop asked for meanwhile does not
// end the wait, since what is said next must be true.
void WaitUntilPutBack(const std::string& ip, const std::string& interface) {
    if (ip.empty()) return;
    for (uint16_t i = 0; i < kRestoreTries; ++i) {
        if (AddressesAsBefore(ReadFixedSettings(ip, interface).addresses)) return;
        PauseWhilePuttingBack(1000);
    }
}

// A result that says the previous settings are back holds only when they are: the adapter's
// addresses (and the profile's method, where NetworkManager tells it) are read again first.
SwitchResult Verified(SwitchResult putBack, const std::string& ip, const std::string& interface,
                      const std::string& nmcli, const std::string& profile) {
    g_report.addressesNow = ReadFixedSettings(ip, interface).addresses;
    g_report.methodNow = ProfileMethod(nmcli, profile);
    const bool methodBack = g_report.methodBefore.empty() || g_report.methodNow.empty() ||
                            g_report.methodBefore == g_report.methodNow;
    if (ip.empty() || (AddressesAsBefore(g_report.addressesNow) && methodBack)) return putBack;
    return SwitchResult::NotPutBack;
}

SwitchResult SwitchWithNetworkManager(const std::string& nmcli, const std::string& interface,
                                      const std::string& profile) {
    NetworkManagerBus bus;
    if (!bus.Running()) return SwitchResult::NetworkManagerNotRunning;
    if (RefusedByPolicy(bus)) return SwitchResult::NotAuthorised;
    const std::string device = bus.DeviceOf(interface);
    if (device.empty()) return SwitchResult::ProfileUnchangeable;
    const std::string ip = FindProgram("ip");
    g_report.addressesBefore = ReadFixedSettings(ip, interface).addresses;
    g_report.methodBefore = ProfileMethod(nmcli, profile);
    const std::string checkpoint = bus.CreateCheckpoint(device, kSwitchRollbackSeconds);
    if (checkpoint.empty())
        return bus.LastError() == kNmPermissionDenied ? SwitchResult::NotAuthorised
                                                      : SwitchResult::ProfileUnchangeable;
    // From here on NetworkManager puts the device and the profile back by itself, should this
    // program die before the checkpoint ends.
    const auto rollBack = [&](SwitchResult result) {
        if (StopRequested()) result = SwitchResult::Stopped;
        const bool rolledBack = bus.Rollback(checkpoint);
        WaitUntilPutBack(ip, interface);
        const SwitchResult verified = Verified(result, ip, interface, nmcli, profile);
        // Gone while the switch ran: it could not put anything back, and brings the stored
        // profile back itself when it starts again.
        if (!rolledBack && verified == SwitchResult::NotPutBack && !bus.Running())
            return SwitchResult::NetworkManagerStopped;
        return verified;
    };
    if (RunCommand(NetworkManagerRuntimeCommand(nmcli, interface), kCommandTimeoutMs) != 0)
        return rollBack(SwitchResult::ProfileUnchangeable);
    // The checkpoint must still be there before the profile is stored: gone, it was rolled back
    // (its time passed, or NetworkManager restarted and knows the stored profile only).
    if (!WaitForLease(interface, kAddressTries) || StopRequested() ||
        !bus.AdjustRollbackTimeout(checkpoint, kStoreRollbackSeconds))
        return rollBack(SwitchResult::NoLease);
    if (RunCommand(NetworkManagerStoreCommand(nmcli, profile), kCommandTimeoutMs) != 0)
        return rollBack(SwitchResult::ProfileUnchangeable);
    if (bus.Destroy(checkpoint)) return SwitchResult::Switched;
    // Ended another way meanwhile (NetworkManager restarted and dropped it): the profile holds
    // automatic addressing now, so a lease is what the user asked for; without one, say what
    // the adapter holds.
    if (WaitForLease(interface, kAddressTries)) return SwitchResult::Switched;
    return Verified(SwitchResult::NoLease, ip, interface, nmcli, profile);
}

void Flush(const std::string& ip, const std::string& interface) {
    RunCommand({ip, "-4", "addr", "flush", "dev", interface}, kCommandTimeoutMs);
    RunCommand({ip, "-4", "route", "flush", "dev", interface}, kCommandTimeoutMs);
}

// The DHCP client started for the switch, known by a descriptor of its process, so that no
// other process that later gets its number can be hit.
class ClientProcess {
  public:
    explicit ClientProcess(pid_t pid)
        : m_fd(pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1) {}
    ~ClientProcess() {
        if (m_fd >= 0) close(m_fd);
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Asks it to end, then ends it; true once it is gone.
    bool Stop() {
        if (m_fd < 0) return true;
        for (const int signal : {SIGTERM, SIGKILL}) {
            if (syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) != 0 && errno == ESRCH)
                return true;
            pollfd ended{m_fd, POLLIN, 0};
            if (poll(&ended, 1, kClientStopMs) > 0) return true;
        }
        return false;
    }

  private:
    int m_fd;
};

// The switch did not end with an address: what was there comes back.
void RestoreFixedSettings(const std::string& ip, const std::string& interface,
                          const FixedSettings& saved) {
    Flush(ip, interface);
    for (const auto& address : saved.addresses)
        RunCommand({ip, "-4", "addr", "add", address, "dev", interface}, kCommandTimeoutMs);
    for (const auto& route : saved.routes) {
        Argv add{ip, "-4", "route", "add"};
        add.insert(add.end(), route.begin(), route.end());
        add.insert(add.end(), {"dev", interface});
        RunCommand(add, kCommandTimeoutMs);
    }
}

// Only for root (the caller checks): anyone else is refused before anything changes, and
// before any program named from outside is looked at.
SwitchResult SwitchWithDhcpClient(const std::string& interface) {
    const std::string client = ChooseDhcpClient();
    const std::string ip = FindProgram("ip");
    if (client.empty() || ip.empty()) return SwitchResult::Refused;  // nothing changed yet
    const FixedSettings saved = ReadFixedSettings(ip, interface);
    g_report.addressesBefore = saved.addresses;
    Flush(ip, interface);
    pid_t pid = 0;
    const bool started = StartDetached(DhcpClientCommand(client, interface), nullptr, &pid);
    ClientProcess process(pid);
    if (started && WaitForPcAddress(kAddressTries) && !StopRequested())
        return SwitchResult::Switched;
    // The client goes first, on every way out: a lease that came later would replace what is
    // put back.
    process.Stop();
    RestoreFixedSettings(ip, interface, saved);
    return Verified(StopRequested() ? SwitchResult::Stopped : SwitchResult::NoLease, ip, interface,
                    {}, {});
}

}  // namespace

bool IsSafeInterfaceName(const std::string& name) {
    if (name.empty() || name.size() > 15 || name[0] == '-') return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '@' ||
                        c == ':';
        if (!ok) return false;
    }
    return true;
}

namespace {

// Automatic addressing: method auto alone would keep the fixed addresses beside the leased one.
Argv WithAutomaticIpv4(Argv command) {
    command.insert(command.end(), {"ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", "",
                                   "ipv4.dns", ""});
    return command;
}

}  // namespace

Argv NetworkManagerRuntimeCommand(const std::string& nmcli, const std::string& interface) {
    return WithAutomaticIpv4({nmcli, "device", "modify", interface});
}

// The profile is named by its UUID, which no other profile shares and no escape can change.
Argv NetworkManagerStoreCommand(const std::string& nmcli, const std::string& profile) {
    return WithAutomaticIpv4({nmcli, "connection", "modify", "uuid", profile});
}

std::vector<std::string> ParseIpAddresses(std::string_view output) {
    std::vector<std::string> addresses;
    std::istringstream lines{std::string(output)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word != "inet") continue;
            std::string cidr;
            if (words >> cidr && IsCidr(cidr)) addresses.push_back(cidr);
            break;
        }
    }
    return addresses;
}

std::vector<Argv> ParseIpRoutes(std::string_view output) {
    // Words ip prints about a route that "ip route add" does not take.
    static const std::set<std::string> kStateWords = {"linkdown",   "dead",    "offload", "trap",
                                                      "rt_offload", "rt_trap", "notify"};
    std::vector<Argv> routes;
    std::istringstream lines{std::string(output)};
    for (std::string line; std::getline(lines, line);) {
        Argv route;
        bool usable = true;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (kStateWords.count(word)) continue;
            usable = usable && IsRouteWord(word);
            route.push_back(word);
        }
        // The address brings back its own subnet route.
        const bool kernel = line.find("proto kernel") != std::string::npos;
        if (usable && !kernel && !route.empty()) routes.push_back(route);
    }
    return routes;
}

Argv DhcpClientCommand(const std::string& client, const std::string& interface) {
    const std::string name = BaseName(client);
    const std::string state = Env("QARVEL_DHCP_STATE_DIR");
    Argv argv{client};
    // Each stays in the foreground of its own session: its process is the one started, which
    // the switch can stop (dhclient would write its pid file only once it has a lease).
    if (name == "dhclient") {
        argv.insert(argv.end(), {"-4", "-d"});
        if (!state.empty()) {
            argv.insert(argv.end(),
                        {"-pf", state + "/dhclient.pid", "-lf", state + "/dhclient.leases"});
        }
        const std::string script = Env("QARVEL_DHCLIENT_SCRIPT");
        if (!script.empty()) argv.insert(argv.end(), {"-sf", script});
    } else if (name == "dhcpcd") {
        argv.insert(argv.end(), {"-4", "-B"});
    } else if (name == "udhcpc") {
        argv.insert(argv.end(), {"-f", "-i"});
        if (!state.empty()) argv.insert(argv.end() - 1, {"-p", state + "/udhcpc.pid"});
    }
    argv.push_back(interface);
    return argv;
}

const SwitchReport& LastSwitchReport() {
    return g_report;
}

SwitchResult SwitchPcToDhcp(const std::string& adapterName) {
    g_report = {};
    if (!IsSafeInterfaceName(adapterName)) return SwitchResult::Refused;
    const std::string nmcli = FindProgram("nmcli");
    if (const std::string profile = ActiveProfile(nmcli, adapterName); !profile.empty())
        return SwitchWithNetworkManager(nmcli, adapterName, profile);
    if (geteuid() == 0) return SwitchWithDhcpClient(adapterName);
    // Only NetworkManager would have let anyone else change the adapter.
    return NetworkManagerBus().Running() ? SwitchResult::ProfileUnchangeable
                                         : SwitchResult::NetworkManagerNotRunning;
}

}  // namespace qarvel
