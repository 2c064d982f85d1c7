/*
 * Reads the PC's address, copies it into the settings and compares it there with the router's, so
 * a fixed address must be stored before the check.
 */
#include "setup/pc_address.h"

#include <cstring>

#include "pcnet/adapter_inventory.h"
#include "router/settings.h"

namespace qarvel {

bool ReadPcAddress(PcAddressReading& pc, int tries) {
    return GetPcAddress(pc.dhcpEnabled, pc.address, pc.gateway, pc.adapterName,
                        static_cast<uint16_t>(tries));
}

void StorePcAddress(WizardSettings& settings, const PcAddressReading& pc) {
    // Both sides hold network byte order, so the bytes go over unswapped.
    std::memcpy(settings.pcAddress, &pc.address, 4);
    std::memcpy(settings.pcGateway, &pc.gateway, 4);
    settings.pcAdapterName = pc.adapterName;
}

bool ReachesRouterDirectly(const WizardSettings& settings, uint8_t dhcpEnabled) {
    if (dhcpEnabled) return true;
    return std::memcmp(settings.pcAddress, settings.routerAddressBytes, 3) == 0 &&
           std::memcmp(settings.pcGateway, settings.routerAddressBytes, 4) == 0;
}

}  // namespace qarvel
