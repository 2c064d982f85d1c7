#pragma once
// ICMP echo: is an address reachable? One pinger per ping call.

#include <cstdint>
#include <string>

namespace qarvel {

// Up to tries echo requests, 500 ms apart (also after the last failure). The wizard's own
// datagram ICMP socket where the system allows it, else the network helper's raw one (then
// at most 20 tries). An address that is not a host's dotted quad fails every try.
bool Ping(const std::string& address, int tries);
bool PingRouter(const std::string& address);

// The IPv4 and ICMP headers of an echo request.
inline constexpr uint16_t kEchoHeaderBytes = 28;
// One echo request of packetBytes bytes in all (headers included, 28 to 1500), sent with
// "don't fragment": true when its reply came within timeoutMs.
bool EchoWholePacket(const std::string& address, uint16_t packetBytes, uint32_t timeoutMs);

}  // namespace qarvel
