#pragma once
// The two datagrams the wizard broadcasts in the BOOTP/DHCP port pair: the discovery request
// that the router family answers, and the DHCPDISCOVER that tells whether any DHCP server is
// on the LAN. The network helper sends them; nobody else needs their bytes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qarvel {

inline constexpr std::size_t kDiscoverySize = 548;
inline constexpr std::size_t kDhcpProbeSize = 300;
inline constexpr uint16_t kDhcpServerPort = 67;
inline constexpr uint16_t kDhcpClientPort = 68;

std::array<uint8_t, kDiscoverySize> BuildDiscoveryDatagram();
std::array<uint8_t, kDhcpProbeSize> BuildDhcpProbeDatagram();

}  // namespace qarvel
