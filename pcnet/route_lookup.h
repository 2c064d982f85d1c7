#pragma once
// Which of this computer's interfaces a packet to an address leaves by, as the system's own
// routing decides it (policy rules and metrics included): a VPN that holds the default route
// shows here.

#include <string>

namespace qarvel {

struct RouteChoice {
    std::string interfaceName;  // empty when no interface holds the source address
    std::string source;         // the address the system sends from
    std::string gateway;        // the next hop the system sends to; empty when on link
};

// False when the system has no route to address. The gateway is the kernel's own choice, which
// may differ from the one the adapter's settings name (a route replaced by hand).
bool RouteTowards(const std::string& address, RouteChoice& choice);

// The adapter's MTU in bytes; 0 when it cannot be read.
int AdapterMtu(const std::string& adapter);

}  // namespace qarvel
