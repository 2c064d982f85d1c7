#pragma once
// The PC's address as the checks need it: read from the working adapter, kept in the
// settings, and whether it reaches the router without a detour.

#include <cstdint>
#include <functional>
#include <string>

namespace qarvel {

struct WizardSettings;

// What the PC's working adapter tells (addresses in network byte order).
struct PcAddressReading {
    uint8_t dhcpEnabled = 0;
    uint32_t address = 0;
    uint32_t gateway = 0;
    std::string adapterName;
};

// One way of reading it; false when the PC has no usable address.
using PcAddressReader = std::function<bool(PcAddressReading&)>;

// The PC's own adapters, asked up to tries times (a second apart).
bool ReadPcAddress(PcAddressReading& pc, int tries);

// Into the settings' PC fields (address, gateway, adapter name).
void StorePcAddress(WizardSettings& settings, const PcAddressReading& pc);

// The PC reaches the router without a detour: an address by DHCP, or a fixed address in the
// router's /24 with the router as its gateway.
bool ReachesRouterDirectly(const WizardSettings& settings, uint8_t dhcpEnabled);

}  // namespace qarvel
