#pragma once
// Turns the PC's working adapter from a fixed address to automatic addressing, then waits
// for the address the DHCP server hands out.
//
// With NetworkManager managing the interface, its active profile is set to "auto" (and its
// fixed addresses, gateway and DNS servers cleared) and brought up again. Otherwise the
// interface's IPv4 addresses and routes are removed and a DHCP client is started for it.
// The second way needs root; anyone else is refused before anything changes (NetworkManager
// lets the active local user change a connection).
// When no usable address comes, what was there is put back: the profile's own addressing, or
// the interface's addresses and routes (the client stopped first).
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

// A profile's IPv4 addressing as nmcli names it, and how long it lets DHCP try.
struct Ipv4Profile {
    std::string method, addresses, gateway, dns, dhcpTimeout;
};

// How long NetworkManager may try for a lease during the switch: the switch's own wait for an
// address, and well within the command's time limit, so that NetworkManager itself gives up
// (rather than activating on after nmcli is stopped, while the restore runs).
inline constexpr int kNmDhcpTimeoutSeconds = 20;

// The two nmcli commands for a profile (modify, then up), and the two that put back what it had.
std::vector<Argv> NetworkManagerCommands(const std::string& nmcli, const std::string& profile);
std::vector<Argv> NetworkManagerRestoreCommands(const std::string& nmcli,
                                                const std::string& profile,
                                                const Ipv4Profile& saved);
// From "ip -4 -o addr show": each "a.b.c.d/n"; from "ip -4 route show dev X": each route's
// words as "ip route add" takes them, the subnet routes of the addresses left out.
std::vector<std::string> ParseIpAddresses(std::string_view output);
std::vector<Argv> ParseIpRoutes(std::string_view output);
// The command that stops the client started for interface; empty when there is none.
Argv DhcpClientStopCommand(const std::string& client, const std::string& interface);
// The command that starts client (dhclient, dhcpcd or udhcpc, by its file name) for interface.
Argv DhcpClientCommand(const std::string& client, const std::string& interface);

// The whole switch; true when the adapter has a usable address again within 20 tries.
// On failure what was there before is put back.
bool SwitchPcToDhcp(const std::string& adapterName);

}  // namespace qarvel
