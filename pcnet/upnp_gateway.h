#pragma once
// A home router of any make, asked over UPnP (an Internet gateway device, as most routers
// offer on their LAN side): its WAN connection's status and its external address. Only a device
// at the address this computer uses as its gateway counts.

#include <string>

namespace qarvel {

// How long the search waits for answers (SSDP, on the LAN only).
inline constexpr int kUpnpSearchMs = 1000;

struct UpnpGatewayReading {
    std::string status;           // "Connected", "Disconnected", ... as the device says
    std::string externalAddress;  // a dotted quad, empty when it gave none
    bool Connected() const { return status == "Connected"; }
};

// False when no Internet gateway device at gateway (a dotted quad) answered.
bool ReadUpnpGateway(const std::string& gateway, UpnpGatewayReading& reading);

}  // namespace qarvel
