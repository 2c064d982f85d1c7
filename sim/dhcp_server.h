#pragma once
// The router's UDP side on port 67: the answer to the wizard's discovery datagram and a
// small DHCP server (DISCOVER -> OFFER, REQUEST -> ACK or NAK) leasing from a pool.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace qarvel::sim {

class DhcpServer {
  public:
    explicit DhcpServer(const SimConfig& config);

    // The answer to one datagram that reached port 67 (to be broadcast to port 68), or
    // nothing. kind names what it was, for the log.
    std::optional<std::vector<uint8_t>> Handle(const uint8_t* data, std::size_t length,
                                               std::string& kind);

  private:
    std::optional<uint32_t> LeaseFor(const std::array<uint8_t, 16>& chaddr, uint32_t requested);
    std::vector<uint8_t> Reply(const uint8_t* request, uint8_t type, uint32_t yiaddr) const;

    const SimConfig& m_config;
    uint32_t m_server, m_poolStart, m_mask, m_dns;
    int m_poolSize, m_leaseSeconds;
    std::map<std::array<uint8_t, 16>, uint32_t> m_leases;  // host order addresses
};

uint32_t ParseAddress(const std::string& dottedQuad);  // host order; 0 when invalid

}  // namespace qarvel::sim
