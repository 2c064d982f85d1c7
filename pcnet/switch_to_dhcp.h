#pragma once
// Turns the PC's working adapter from a fixed address to automatic addressing, then waits
// for the address the DHCP server hands out.
//
// With NetworkManager managing the interface, its active profile is set to "auto" (and its
// fixed addresses, gateway and DNS servers cleared) and brought up again. Otherwise the
// interface's IPv4 addresses and routes are removed and a DHCP client is started for it.
//
// Environment (for test networks; none is needed on a normal PC):
//   QARVEL_DHCP_CLIENT      the DHCP client program to use instead of the first installed one
//   QARVEL_DHCP_STATE_DIR   folder for the client's pid and lease files
//   QARVEL_DHCLIENT_SCRIPT  dhclient's hook script

#include <string>
#include <vector>

namespace qarvel {

using Argv = std::vector<std::string>;

// An interface name we hand to commands: 1 to 15 characters, letters, digits and ". _ - @ :",
// not starting with "-".
bool IsSafeInterfaceName(const std::string& name);

// The two nmcli commands for a profile (modify, then up).
std::vector<Argv> NetworkManagerCommands(const std::string& nmcli, const std::string& profile);
// The command that starts client (dhclient, dhcpcd or udhcpc, by its file name) for interface.
Argv DhcpClientCommand(const std::string& client, const std::string& interface);

// The whole switch; true when the adapter has a usable address again within 20 tries.
// Nothing is undone on failure.
bool SwitchPcToDhcp(const std::string& adapterName);

}  // namespace qarvel
