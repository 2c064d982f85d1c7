#pragma once
// A home router of any make, asked over UPnP (an Internet gateway device, as most routers
// offer on their LAN side): its WAN connection's status and its external address. Only a device
// at the address this computer uses as its gateway counts.

#include <cstddef>
#include <string>
#include <string_view>

namespace qarvel {

// How long the search waits for answers (SSDP, on the LAN only), and how long the whole look
// (search, the gateway's description, its answers) may take, whatever a device sends.
inline constexpr int kUpnpSearchMs = 1000;
inline constexpr int kUpnpDeadlineMs = 3000;
// What the look hands back: the status and the address, each a short line.
inline constexpr std::size_t kUpnpAnswerMax = 160;

struct UpnpGatewayReading {
    std::string status;           // "Connected", "Disconnected", ... as the device says
    std::string externalAddress;  // a dotted quad, empty when it gave none
    bool Connected() const { return status == "Connected"; }
};

// False when no Internet gateway device at gateway (a dotted quad) answered in time. Devices
// elsewhere on the LAN are not asked; the look runs in a child process bounded in time and
// memory, and the window is served meanwhile.
bool ReadUpnpGateway(const std::string& gateway, UpnpGatewayReading& reading);

// The look's answer read (the waits it asked for, whether a gateway device answered, its
// status and external address, a line each); false when no device answered or it is not one.
bool ParseUpnpAnswer(std::string_view answer, UpnpGatewayReading& reading, int& waitedMs);

}  // namespace qarvel
