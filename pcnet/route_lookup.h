#pragma once
// Which of this computer's interfaces a packet to an address leaves by, as the system's own
// routing decides it (policy rules and metrics included): a VPN that holds the default route
// shows here.

#include <string>

namespace qarvel {

struct RouteChoice {
    std::string interfaceName;  // empty when no interface holds the source address
    std::string source;         // the address the system sends from
};

// False when the system has no route to address.
bool RouteTowards(const std::string& address, RouteChoice& choice);

// The adapter's MTU in bytes; 0 when it cannot be read.
int AdapterMtu(const std::string& adapter);

}  // namespace qarvel
