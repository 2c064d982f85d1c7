/*
 * Builds the two broadcast datagrams as zero-filled arrays of fixed size and tells which incoming
 * datagrams count as answers. The sender test looks at port and address only, the content test at
 * the reply code and the transaction id that the probe itself carried.
 */
#include "router/broadcast_datagrams.h"

#include <arpa/inet.h>

#include <algorithm>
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
    WriteU32BE(&d[4], kDhcpProbeXid);
    // The DHCP magic cookie, after which the options begin: 53 (message type) with length 1 and
    // value 1 for DISCOVER, then 255 as the end mark.
    WriteU32BE(&d[236], 0x63825363);
    d[240] = 53;
    d[241] = 1;
    d[242] = 1;
    d[243] = 255;
    return d;
}

bool IsFromServerPort(uint32_t sourceAddress, uint16_t sourcePort,
                      const std::vector<uint32_t>& ownAddresses) {
    if (sourcePort != kDhcpServerPort) return false;
    if ((ntohl(sourceAddress) >> 24) == 127) return false;
    return std::find(ownAddresses.begin(), ownAddresses.end(), sourceAddress) == ownAddresses.end();
}

bool IsDhcpProbeReply(const uint8_t* data, std::size_t length) {
    // op (2 = BOOTREPLY), then htype, hlen, hops, and the transaction id.
    constexpr std::size_t kBootpHeader = 236;
    // The length test comes first because the reads here go up to data[7].
    if (length < kBootpHeader || data[0] != 2) return false;
    const uint32_t xid =
        (uint32_t{data[4]} << 24) | (uint32_t{data[5]} << 16) | (uint32_t{data[6]} << 8) | data[7];
    return xid == kDhcpProbeXid;
}

}  // namespace qarvel
