#pragma once
// ICMP echo: is an address reachable? One pinger per ping call.

#include <string>

namespace qarvel {

// Up to tries echo requests, 500 ms apart (also after the last failure). The wizard's own
// datagram ICMP socket where the system allows it, else the network helper's raw one (then
// at most 20 tries). An address that is not a host's dotted quad fails every try.
bool Ping(const std::string& address, int tries);
bool PingRouter(const std::string& address);

}  // namespace qarvel
