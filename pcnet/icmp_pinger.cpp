#include "pcnet/icmp_pinger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "router/wait.h"

namespace qarvel {
namespace {

uint16_t Checksum(const uint8_t* data, std::size_t length) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += (uint32_t{data[i]} << 8) | data[i + 1];
    if (length & 1) sum += uint32_t{data[length - 1]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::atomic<uint16_t> g_nextId{static_cast<uint16_t>(getpid() * 7919u)};

}  // namespace

bool IcmpPinger::OpenDatagram() {
    Close();
    m_raw = false;
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    return m_socket >= 0 && Configure();
}

bool IcmpPinger::OpenRaw() {
    Close();
    m_raw = true;
    m_socket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    return m_socket >= 0 && Configure();
}

bool IcmpPinger::Configure() {
    const int ttlValue = ttl, tosValue = tos;
    setsockopt(m_socket, IPPROTO_IP, IP_TTL, &ttlValue, sizeof(ttlValue));
    setsockopt(m_socket, IPPROTO_IP, IP_TOS, &tosValue, sizeof(tosValue));
    // "Don't fragment" whatever the system knows of the path, or never (else the system's
    // default sets it too, and a large echo cannot be split on its way).
    const int discovery = dontFragment ? IP_PMTUDISC_PROBE : IP_PMTUDISC_DONT;
    if (setsockopt(m_socket, IPPROTO_IP, IP_MTU_DISCOVER, &discovery, sizeof(discovery)) != 0)
        return false;
    if (m_raw) {
        m_id = g_nextId++;
    } else {
        // The system picks the identifier of a datagram ICMP socket (its "port") and
        // hands us only replies that carry it; it shows after a bind.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t len = sizeof(local);
        bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &len);
        m_id = ntohs(local.sin_port);
        // Without this the system swallows ICMP errors for an unconnected socket.
        const int on = 1;
        setsockopt(m_socket, IPPROTO_IP, IP_RECVERR, &on, sizeof(on));
    }
    return true;
}

void IcmpPinger::Close() {
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
}

IcmpVerdict ClassifyIcmpPacket(const uint8_t* packet, std::size_t length, bool raw, uint16_t id,
                               uint16_t sequence, uint16_t payloadSize) {
    const uint8_t* icmp = packet;
    if (raw) {
        // Raw sockets see every ICMP packet, IP header included.
        if (length < sizeof(iphdr)) return IcmpVerdict::Ignore;
        const std::size_t headerLength = (packet[0] & 0x0F) * 4u;
        if (headerLength < sizeof(iphdr) || length < headerLength + 8) return IcmpVerdict::Ignore;
        icmp += headerLength;
        length -= headerLength;
        // An error about our own request (its header quoted inside) ends this try.
        if ((icmp[0] == ICMP_DEST_UNREACH || icmp[0] == ICMP_TIME_EXCEEDED) &&
            length >= 8 + 20 + 8) {
            const uint8_t* quoted = icmp + 8;
            const std::size_t quotedHeader = (quoted[0] & 0x0F) * 4u;
            if (quotedHeader >= 20 && length >= 8 + quotedHeader + 8) {
                const uint8_t* original = quoted + quotedHeader;
                if (original[0] == ICMP_ECHO && ((original[4] << 8) | original[5]) == id &&
                    ((original[6] << 8) | original[7]) == sequence)
                    return IcmpVerdict::ErrorForUs;
            }
        }
    }
    if (length < 8 || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return IcmpVerdict::Ignore;
    const bool ours = ((icmp[4] << 8) | icmp[5]) == id && ((icmp[6] << 8) | icmp[7]) == sequence;
    return ours && length - 8 == payloadSize ? IcmpVerdict::Reply : IcmpVerdict::Ignore;
}

bool IcmpPinger::EchoOnce() {
    if (m_socket < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1) return false;

    ++m_sequence;
    std::vector<uint8_t> request(8 + payloadSize, 0);
    request[0] = ICMP_ECHO;
    request[4] = static_cast<uint8_t>(m_id >> 8);
    request[5] = static_cast<uint8_t>(m_id);
    request[6] = static_cast<uint8_t>(m_sequence >> 8);
    request[7] = static_cast<uint8_t>(m_sequence);
    std::memcpy(&request[8], kPingPayload, std::min<std::size_t>(payloadSize, 18));
    const uint16_t sum = Checksum(request.data(), request.size());
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);
    if (sendto(m_socket, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof(to)) < 0)
        return false;

    const uint32_t start = TickCount();
    uint8_t buffer[1500];
    for (;;) {
        const uint32_t elapsed = TickCount() - start;
        pollfd p{m_socket, POLLIN, 0};
        if (elapsed >= timeoutMs || poll(&p, 1, static_cast<int>(timeoutMs - elapsed)) <= 0) {
            CountRequestedWait(timeoutMs);  // the time-out ran out
            return false;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = recvfrom(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // A datagram ICMP socket reports an unreachable answer as an error; drain the
            // error queue so that the next try starts clean.
            while (recv(m_socket, buffer, sizeof(buffer), MSG_ERRQUEUE | MSG_DONTWAIT) >= 0) {
            }
            return false;
        }
        const IcmpVerdict verdict = ClassifyIcmpPacket(buffer, static_cast<std::size_t>(n), m_raw,
                                                       m_id, m_sequence, payloadSize);
        if (verdict == IcmpVerdict::ErrorForUs) return false;
        if (verdict == IcmpVerdict::Reply && from.sin_addr.s_addr == to.sin_addr.s_addr)
            return true;
    }
}

}  // namespace qarvel
