#pragma once
// One ICMP echo socket and its echo requests. The wizard opens a datagram ICMP socket where
// the system lets ordinary users (net.ipv4.ping_group_range); the network helper opens a raw
// one where it does not.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qarvel {

inline constexpr const char kPingPayload[] = "#Ping by Vexo/0293";  // 18 bytes sent

// What one received packet means to a ping: nothing, the echo reply to our request, or an
// ICMP error that quotes our request. A raw socket hands packets with their IP header.
enum class IcmpVerdict { Ignore, Reply, ErrorForUs };
IcmpVerdict ClassifyIcmpPacket(const uint8_t* packet, std::size_t length, bool raw, uint16_t id,
                               uint16_t sequence, uint16_t payloadSize);

class IcmpPinger {
  public:
    IcmpPinger() = default;
    ~IcmpPinger() { Close(); }
    IcmpPinger(const IcmpPinger&) = delete;
    IcmpPinger& operator=(const IcmpPinger&) = delete;

    // A datagram ICMP socket; false (errno set) where the system does not allow one.
    bool OpenDatagram();
    // A raw ICMP socket; takes CAP_NET_RAW.
    bool OpenRaw();
    // One echo request; true only for an echo reply to this very request (identifier and
    // sequence) carrying payloadSize bytes within timeoutMs. An ICMP error is a failure.
    bool EchoOnce();
    void Close();

    std::string target = "127.0.0.1";
    uint8_t ttl = 128;
    uint8_t tos = 0;
    uint16_t payloadSize = 18;
    uint32_t timeoutMs = 1000;
    // Sent with "don't fragment", whatever this system knows of the path: a packet too big
    // for a link on the way is dropped there, not split (the path MTU search). Without it a
    // packet may be split on its way.
    bool dontFragment = false;

  private:
    bool Configure();

    int m_socket = -1;
    bool m_raw = false;
    uint16_t m_id = 0;
    uint16_t m_sequence = 0;
};

}  // namespace qarvel
