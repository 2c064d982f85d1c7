/*
 * Turns datagrams that reached the router's UDP port 67 into the bytes of their answers, for the
 * caller to send. Handle tells the discovery datagram from DHCP, reads the options, gets an
 * address from LeaseFor and has Reply build the packet around fields copied from the request.
 * Leases are kept per client hardware address and are not dropped while the server object lives.
 * Addresses are held in host order for the pool arithmetic and swapped as they enter or leave a
 * packet.
 */
#include "sim/dhcp_server.h"

#include <arpa/inet.h>

#include <cstring>

namespace qarvel::sim {
namespace {

// The fixed BOOTP header; the magic cookie follows at offset 236 and the options at 240.
constexpr std::size_t kBootpSize = 236;
constexpr uint8_t kMagic[4] = {0x63, 0x82, 0x53, 0x63};
enum : uint8_t { kDiscover = 1, kOffer = 2, kRequest = 3, kAck = 5, kNak = 6 };

// High byte first, whatever the host's order: 0x0A000001 goes out as 0A 00 00 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutOption(std::vector<uint8_t>& out, uint8_t code, uint32_t value) {
    out.push_back(code);
    out.push_back(4);
    PutU32(out, value);
}

// Walks the options after the magic cookie; unknown and malformed ones end the walk.
std::map<uint8_t, std::vector<uint8_t>> ParseOptions(const uint8_t* p, std::size_t n) {
    std::map<uint8_t, std::vector<uint8_t>> options;
    std::size_t i = 0;
    while (i < n) {
        const uint8_t code = p[i++];
        // Padding is a single byte with no length after it.
        if (code == 0) continue;
        if (code == 255 || i >= n) break;
        const uint8_t len = p[i++];
        if (i + len > n) break;
        // Codes are stored whether or not the server uses them; when one is repeated, the last
        // value stands.
        options[code].assign(p + i, p + i + len);
        i += len;
    }
    return options;
}

}  // namespace

uint32_t ParseAddress(const std::string& dottedQuad) {
    in_addr a{};
    return inet_pton(AF_INET, dottedQuad.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

// Addresses, pool and lease time are read once here, while Handle asks the configuration for its
// switches on each datagram. The configuration must therefore outlive the server.
DhcpServer::DhcpServer(const SimConfig& config)
    : m_config(config),
      m_server(ParseAddress(config.Get("router.lan_address"))),
      m_poolStart(ParseAddress(config.Get("dhcp.pool_start"))),
      m_mask(ParseAddress(config.Get("dhcp.mask"))),
      m_dns(ParseAddress(config.Get("dhcp.dns"))),
      m_poolSize(config.GetInt("dhcp.pool_size")),
      m_leaseSeconds(config.GetInt("dhcp.lease_seconds")) {}

std::optional<uint32_t> DhcpServer::LeaseFor(const std::array<uint8_t, 16>& chaddr,
                                             uint32_t requested) {
    const auto it = m_leases.find(chaddr);
    if (it != m_leases.end()) return it->second;
    auto taken = [&](uint32_t a) {
        for (const auto& [_, leased] : m_leases)
            if (leased == a) return true;
        return false;
    };
    const bool inPool =
        requested >= m_poolStart && requested < m_poolStart + static_cast<uint32_t>(m_poolSize);
    if (inPool && !taken(requested)) return m_leases[chaddr] = requested;
    for (int i = 0; i < m_poolSize; ++i) {
        const uint32_t a = m_poolStart + static_cast<uint32_t>(i);
        if (!taken(a)) return m_leases[chaddr] = a;
    }
    return std::nullopt;
}

std::vector<uint8_t> DhcpServer::Reply(const uint8_t* request, uint8_t type,
                                       uint32_t yiaddr) const {
    // Fields not filled in below stay zero. The request must hold the whole header, which Handle
    // has checked.
    std::vector<uint8_t> out(kBootpSize, 0);
    out[0] = 2;  // BOOTREPLY
    out[1] = request[1];
    out[2] = request[2];
    std::memcpy(&out[4], request + 4, 4);     // xid
    std::memcpy(&out[10], request + 10, 2);   // flags
    std::memcpy(&out[28], request + 28, 16);  // chaddr
    const uint32_t y = htonl(yiaddr), s = htonl(m_server);
    std::memcpy(&out[16], &y, 4);
    std::memcpy(&out[20], &s, 4);
    out.insert(out.end(), kMagic, kMagic + 4);
    out.insert(out.end(), {53, 1, type});
    PutOption(out, 54, m_server);
    // A refusal carries no lease time, mask, gateway or DNS server.
    if (type != kNak) {
        PutOption(out, 51, static_cast<uint32_t>(m_leaseSeconds));
        PutOption(out, 1, m_mask);
        PutOption(out, 3, m_server);
        PutOption(out, 6, m_dns);
    }
    out.push_back(255);
    // Zeros after the end option fill the packet to the 300-byte BOOTP minimum: an offer has 274
    // bytes before this, a NAK 250.
    out.resize(std::max<std::size_t>(out.size(), 300), 0);
    return out;
}

std::optional<std::vector<uint8_t>> DhcpServer::Handle(const uint8_t* data, std::size_t length,
                                                       std::string& kind) {
    kind = "malformed";
    // 108 bytes before the text and 6 of text make the 114 that must be there before memcmp reads
    // them.
    if (length >= 114 && data[0] == 0xC0 && std::memcmp(data + 108, "Tavlok", 6) == 0) {
        kind = "discovery";
        if (m_config.Get("router.discovery") != "answer") return std::nullopt;
        const std::string text = "QVSIM " + m_config.Get("router.model");
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    if (length < kBootpSize + 4 || data[0] != 1 || std::memcmp(data + kBootpSize, kMagic, 4) != 0)
        return std::nullopt;
    const auto options = ParseOptions(data + kBootpSize + 4, length - kBootpSize - 4);
    const auto type = options.find(53);
    if (type == options.end() || type->second.size() != 1) return std::nullopt;
    // Tested after parsing, so that the log tells an ignored DHCP message from a malformed one.
    if (!m_config.GetBool("dhcp.enabled")) {
        kind = "dhcp-ignored";
        return std::nullopt;
    }
    std::array<uint8_t, 16> chaddr{};
    std::memcpy(chaddr.data(), data + 28, 16);
    uint32_t requested = 0;
    if (const auto r = options.find(50); r != options.end() && r->second.size() == 4)
        requested = (uint32_t{r->second[0]} << 24) | (uint32_t{r->second[1]} << 16) |
                    (uint32_t{r->second[2]} << 8) | r->second[3];

    switch (type->second[0]) {
        case kDiscover: {
            kind = "dhcp-discover";
            const auto lease = LeaseFor(chaddr, requested);
            if (!lease) return std::nullopt;
            return Reply(data, kOffer, *lease);
        }
        case kRequest: {
            kind = "dhcp-request";
            if (requested == 0) {  // renewing: the address is in ciaddr
                uint32_t ci;
                std::memcpy(&ci, data + 12, 4);
                requested = ntohl(ci);
            }
            const auto lease = LeaseFor(chaddr, requested);
            // LeaseFor may return another address than the one asked for: a client holding .10
            // that requests .50 gets a NAK. Its lease stays recorded even then.
            if (!lease || *lease != requested || !m_config.GetBool("dhcp.acknowledge"))
                return Reply(data, kNak, 0);
            return Reply(data, kAck, *lease);
        }
        default:
            kind = "dhcp-other";
            return std::nullopt;
    }
}

}  // namespace qarvel::sim
