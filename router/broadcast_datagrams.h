#pragma once
// The two datagrams the wizard broadcasts in the BOOTP/DHCP port pair: the discovery request
// that the router family answers, and the DHCPDISCOVER that tells whether any DHCP server is
// on the LAN. The network helper sends them; nobody else needs their bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarvel {

inline constexpr std::size_t kDiscoverySize = 548;
inline constexpr std::size_t kDhcpProbeSize = 300;
inline constexpr uint16_t kDhcpServerPort = 67;
inline constexpr uint16_t kDhcpClientPort = 68;
// The DHCP probe's transaction id, which every DHCP server echoes in its reply.
inline constexpr uint32_t kDhcpProbeXid = 0x02930293;

std::array<uint8_t, kDiscoverySize> BuildDiscoveryDatagram();
std::array<uint8_t, kDhcpProbeSize> BuildDhcpProbeDatagram();

// Whether a datagram that reached port 68 may be an answer of the router or of a DHCP server:
// sent from port 67 (which no ordinary user of this PC can send from) and from an address that
// is not this PC's own (ownAddresses, network byte order; loopback is always its own). Any
// user may send to port 68; only such a datagram is taken for an answer.
bool IsFromServerPort(uint32_t sourceAddress, uint16_t sourcePort,
                      const std::vector<uint32_t>& ownAddresses);
// Whether a datagram is a reply to the DHCP probe: a BOOTREPLY carrying the probe's
// transaction id.
bool IsDhcpProbeReply(const uint8_t* data, std::size_t length);

}  // namespace qarvel
