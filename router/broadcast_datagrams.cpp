#include "router/broadcast_datagrams.h"

#include <cstring>

#include "router/validators.h"

namespace qarvel {

std::array<uint8_t, kDiscoverySize> BuildDiscoveryDatagram() {
    std::array<uint8_t, kDiscoverySize> d{};
    d[0] = 0xC0;
    d[1] = 0x01;
    d[2] = 0x01;
    std::memcpy(&d[108], "Tavlok", 6);
    return d;
}

std::array<uint8_t, kDhcpProbeSize> BuildDhcpProbeDatagram() {
    std::array<uint8_t, kDhcpProbeSize> d{};
    d[0] = 1;
    d[1] = 1;
    d[2] = 6;
    WriteU32BE(&d[4], 0x02930293);
    WriteU32BE(&d[236], 0x63825363);
    d[240] = 53;
    d[241] = 1;
    d[242] = 1;
    d[243] = 255;
    return d;
}

}  // namespace qarvel
