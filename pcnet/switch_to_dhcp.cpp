#include "pcnet/switch_to_dhcp.h"

#include <cstdlib>
#include <sstream>

#include "pcnet/adapter_inventory.h"
#include "pcnet/command.h"

namespace qarvel {

namespace {

constexpr int kCommandTimeoutMs = 30000;
constexpr uint16_t kAddressTries = 20;
constexpr const char* kDhcpClients[] = {"dhclient", "dhcpcd", "udhcpc"};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The NetworkManager profile active on the interface; empty when NetworkManager does not
// run, is not installed, or leaves the interface alone.
std::string ActiveProfile(const std::string& nmcli, const std::string& interface) {
    if (nmcli.empty()) return {};
    std::string output;
    if (RunCommand({nmcli, "-t", "-g", "GENERAL.CONNECTION", "device", "show", interface},
                   kCommandTimeoutMs, &output) != 0)
        return {};
    std::string profile = output.substr(0, output.find('\n'));
    // "--" is nmcli's word for "no connection".
    return profile == "--" ? std::string() : profile;
}

std::string ChooseDhcpClient() {
    const std::string configured = Env("QARVEL_DHCP_CLIENT");
    if (!configured.empty()) return FindProgram(configured);
    for (const char* client : kDhcpClients)
        if (std::string path = FindProgram(client); !path.empty()) return path;
    return {};
}

bool SwitchWithNetworkManager(const std::string& nmcli, const std::string& profile) {
    for (const Argv& command : NetworkManagerCommands(nmcli, profile))
        if (RunCommand(command, kCommandTimeoutMs) != 0) return false;
    return true;
}

bool SwitchWithDhcpClient(const std::string& interface) {
    const std::string client = ChooseDhcpClient();
    const std::string ip = FindProgram("ip");
    if (client.empty() || ip.empty()) return false;  // nothing has been changed yet
    if (RunCommand({ip, "-4", "addr", "flush", "dev", interface}, kCommandTimeoutMs) != 0)
        return false;
    RunCommand({ip, "-4", "route", "flush", "dev", interface}, kCommandTimeoutMs);
    return StartDetached(DhcpClientCommand(client, interface));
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

std::vector<Argv> NetworkManagerCommands(const std::string& nmcli, const std::string& profile) {
    // Method auto alone would keep the fixed addresses beside the leased one.
    return {
        {nmcli, "connection", "modify", profile, "ipv4.method", "auto", "ipv4.addresses", "",
         "ipv4.gateway", "", "ipv4.dns", ""},
        {nmcli, "connection", "up", profile},
    };
}

Argv DhcpClientCommand(const std::string& client, const std::string& interface) {
    const std::string name = BaseName(client);
    const std::string state = Env("QARVEL_DHCP_STATE_DIR");
    Argv argv{client};
    if (name == "dhclient") {
        argv.push_back("-4");
        if (!state.empty()) {
            argv.insert(argv.end(),
                        {"-pf", state + "/dhclient.pid", "-lf", state + "/dhclient.leases"});
        }
        const std::string script = Env("QARVEL_DHCLIENT_SCRIPT");
        if (!script.empty()) argv.insert(argv.end(), {"-sf", script});
    } else if (name == "dhcpcd") {
        argv.push_back("-4");
    } else if (name == "udhcpc") {
        argv.insert(argv.end(), {"-b", "-i"});
        if (!state.empty()) argv.insert(argv.end() - 1, {"-p", state + "/udhcpc.pid"});
    }
    argv.push_back(interface);
    return argv;
}

bool SwitchPcToDhcp(const std::string& adapterName) {
    if (!IsSafeInterfaceName(adapterName)) return false;
    const std::string nmcli = FindProgram("nmcli");
    const std::string profile = ActiveProfile(nmcli, adapterName);
    const bool switched = profile.empty() ? SwitchWithDhcpClient(adapterName)
                                          : SwitchWithNetworkManager(nmcli, profile);
    return switched && WaitForPcAddress(kAddressTries);
}

}  // namespace qarvel
