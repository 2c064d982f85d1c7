/*
 * Sends and receives single IPv4 datagrams over a socket opened in one of two ways. OpenSender
 * keeps the destination the caller set, while after OpenBound each datagram received makes its
 * sender the new destination, so that a following SendTo answers it. The local port and the device
 * are read while the socket is being opened and must be set before that. SendTo repeats whatever
 * SetPayload stored last.
 */
#include "router/udp_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "router/tcp_client.h"
#include "router/validators.h"

namespace qarvel {

UdpEndpoint::UdpEndpoint() {
    SetAddress("192.168.123.254");
}

UdpEndpoint::~UdpEndpoint() {
    Close();
}

void UdpEndpoint::SetAddress(std::string_view dottedQuad) {
    remoteAddress = dottedQuad;
    remoteIp = inet_addr(remoteAddress.c_str());
}

// Linux refuses to send to a broadcast address from a socket without this option.
bool UdpEndpoint::EnableBroadcast() {
    // Linux wants an int for socket options; a one-byte value is refused.
    const int on = 1;
    return setsockopt(socketHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

void UdpEndpoint::BindToDevice() {
    if (device.empty() || device.size() >= IFNAMSIZ) return;
    // Where the system refuses it, the routes decide as before.
    setsockopt(socketHandle, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(),
               static_cast<socklen_t>(device.size()));
}

bool UdpEndpoint::OpenSender() {
    boundMode = 0;
    socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketHandle < 0) return false;
    BindToDevice();
    if (!EnableBroadcast()) {
        Close();
        return false;
    }
    return true;
}

bool UdpEndpoint::OpenBound() {
    boundMode = 1;
    socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketHandle < 0) return false;
    BindToDevice();
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR must be set before bind to count for it. Non-blocking mode keeps recvfrom from
    // hanging when poll announced a datagram that the system then dropped.
    if (setsockopt(socketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        !EnableBroadcast() ||
        fcntl(socketHandle, F_SETFL, fcntl(socketHandle, F_GETFL) | O_NONBLOCK) != 0 ||
        bind(socketHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        Close();
        return false;
    }
    return true;
}

void UdpEndpoint::SetPayload(const uint8_t* bytes, std::size_t length) {
    sendLength = static_cast<uint16_t>(std::min(length, kMaxDatagram));
    std::memcpy(sendBuffer, bytes, sendLength);
}

// Sends the stored payload count times and stops at the first failure, when earlier copies may
// already be out. A count of 0 sends nothing and returns true.
bool UdpEndpoint::SendTo(int count) {
    if (socketHandle < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(remotePort);
    to.sin_addr.s_addr = remoteIp;
    for (int i = 0; i < count; ++i) {
        if (sendto(socketHandle, sendBuffer, sendLength, 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof(to)) < 0)
            return false;
    }
    return true;
}

bool UdpEndpoint::Receive(int seconds, int microseconds) {
    // Bytes behind a short datagram read as 0, not as remains of the previous one.
    std::memset(receiveBuffer, 0, sizeof(receiveBuffer));
    if (socketHandle < 0 || !WaitForSocket(socketHandle, false, seconds, microseconds))
        return false;
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t n = recvfrom(socketHandle, receiveBuffer, sizeof(receiveBuffer), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    // An empty datagram counts as a failure too, and receivedLength and the sender fields then
    // keep their previous values.
    if (n <= 0) return false;
    if (boundMode) {
        remoteIp = from.sin_addr.s_addr;
        remotePort = ntohs(from.sin_port);
        // s_addr lies in memory in network order, so its bytes are already first octet first.
        remoteAddress = FormatIpv4(reinterpret_cast<const uint8_t*>(&from.sin_addr.s_addr));
    }
    receivedLength = static_cast<uint16_t>(n);
    std::memcpy(senderIp, &from.sin_addr.s_addr, 4);
    senderPort = ntohs(from.sin_port);
    return true;
}

bool UdpEndpoint::ReceiveInto(int seconds, int microseconds, uint8_t* destination,
                              std::size_t capacity) {
    if (!Receive(seconds, microseconds)) return false;
    std::memcpy(destination, receiveBuffer, std::min<std::size_t>(receivedLength, capacity));
    return true;
}

void UdpEndpoint::GetSenderAddress(uint8_t out[4]) const {
    std::memcpy(out, senderIp, 4);
}

void UdpEndpoint::Close() {
    if (socketHandle >= 0) close(socketHandle);
    socketHandle = -1;
}

}  // namespace qarvel
