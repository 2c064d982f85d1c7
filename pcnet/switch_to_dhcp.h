#pragma once
// Turns the PC's working adapter from a fixed address to automatic addressing, then waits
// for the address the DHCP server hands out.
//
// With NetworkManager managing the interface, the change is made so that nothing can leave it
// half done: a checkpoint of the device first (NetworkManager rolls it back by itself when its
// timeout passes, so a switch whose program dies is undone), then the device's running
// connection alone set to "auto" (its fixed addresses, gateway and DNS servers cleared), and
// the stored profile changed only once the lease has come; then the checkpoint ends. Without a
// lease the checkpoint is rolled back at once. The profile is named by its UUID.
// Without NetworkManager, the interface's IPv4 addresses and routes are removed and a DHCP
// client is started for it; that needs root, and anyone else is refused before anything
// changes. When no usable address comes, or a signal asks to stop, the client is stopped (by
// its process, which the switch keeps) and the addresses and routes are put back.
//
// Environment (for test networks; none is needed on a normal PC):
//   QARVEL_DHCP_CLIENT      the DHCP client program to use instead of the first installed one
//   QARVEL_DHCP_STATE_DIR   folder for the client's pid and lease files
//   QARVEL_DHCLIENT_SCRIPT  dhclient's hook script

#include <string>
#include <string_view>
#include <vector>

#include "pcnet/network_manager.h"

namespace qarvel {

using Argv = std::vector<std::string>;

// An interface name we hand to commands: 1 to 15 characters, letters, digits and ". _ - @ :",
// not starting with "-".
bool IsSafeInterfaceName(const std::string& name);

// How long NetworkManager keeps a switch's checkpoint before it rolls it back by itself: the
// wait for a lease (20 tries a second apart) with room to spare. Once the lease has come, the
// time left for storing the profile (which may ask for a password).
inline constexpr unsigned kSwitchRollbackSeconds = 40;
inline constexpr unsigned kStoreRollbackSeconds = 120;

// The nmcli command that sets the interface's running connection to automatic addressing, and
// the one that stores the same in the profile with that UUID.
Argv NetworkManagerRuntimeCommand(const std::string& nmcli, const std::string& interface);
Argv NetworkManagerStoreCommand(const std::string& nmcli, const std::string& profile);
// From "ip -4 -o addr show": each "a.b.c.d/n"; from "ip -4 route show dev X": each route's
// words as "ip route add" takes them, the subnet routes of the addresses left out.
std::vector<std::string> ParseIpAddresses(std::string_view output);
std::vector<Argv> ParseIpRoutes(std::string_view output);
// The command that starts client (dhclient, dhcpcd or udhcpc, by its file name) for interface,
// in the foreground of its process, so that the switch knows which process to stop.
Argv DhcpClientCommand(const std::string& client, const std::string& interface);

enum class SwitchResult {
    Switched,                  // a lease, and the profile stores automatic addressing
    NoLease,                   // no lease within the wait: the previous settings are back
    NetworkManagerNotRunning,  // and only root could change the adapter without it
    NotAuthorised,             // NetworkManager's policy (polkit) refused
    ProfileUnchangeable,       // NetworkManager did not take the change; nothing changed
    Refused,                   // no way to change it here (no DHCP client); nothing changed
    Stopped,                   // a signal asked to stop (RequestStop): the previous settings are back
    NotPutBack,                // the previous settings are not all back (LastSwitchReport tells)
    NetworkManagerStopped,     // it stopped during the switch, before it could put them back
};

// The whole switch: Switched when the adapter has a usable leased address within 20 tries.
// Every way out that puts the previous settings back reads the adapter again first, and says
// NotPutBack when it does not hold what it held before.
SwitchResult SwitchPcToDhcp(const std::string& adapterName);

// What the last switch found of the adapter: its addresses and its profile's IPv4 method before
// and after (empty where they were not read).
struct SwitchReport {
    std::vector<std::string> addressesBefore, addressesNow;
    std::string methodBefore, methodNow;
};
const SwitchReport& LastSwitchReport();

}  // namespace qarvel
