#pragma once
// IPv4 datagram socket for the broadcast probes in the BOOTP/DHCP port pair.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "router/fixed_text.h"

namespace qarvel {

inline constexpr std::size_t kMaxDatagram = 1472;  // one Ethernet frame's UDP payload

class UdpEndpoint {
  public:
    UdpEndpoint();
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    void SetAddress(std::string_view dottedQuad);
    void SetRemotePort(uint16_t port) { remotePort = port; }
    void SetLocalPort(uint16_t port) { localPort = port; }
    // The interface the datagrams leave by, whatever the routes say (a broadcast on a PC
    // without a default route has no route at all). Empty: the routes decide.
    void SetDevice(std::string_view interface) { device = interface; }

    // Unbound socket with broadcast enabled; the system picks the source port.
    bool OpenSender();
    // Socket bound to INADDR_ANY:localPort (address reuse, broadcast, non-blocking). It
    // answers whoever sent it the last datagram.
    bool OpenBound();
    void SetPayload(const uint8_t* bytes, std::size_t length);
    bool SendTo(int count);
    // One datagram within the time-out.
    bool Receive(int seconds, int microseconds);
    bool ReceiveInto(int seconds, int microseconds, uint8_t* destination, std::size_t capacity);
    void GetSenderAddress(uint8_t out[4]) const;
    void Close();

    uint8_t boundMode = 0;
    FixedText<17> remoteAddress;
    uint32_t remoteIp = 0;  // network byte order
    uint16_t remotePort = 10293;
    uint16_t localPort = 10293;
    uint8_t sendBuffer[kMaxDatagram] = {};
    uint16_t sendLength = 0;
    uint8_t receiveBuffer[kMaxDatagram] = {};
    uint16_t receivedLength = 0;
    uint8_t senderIp[4] = {0, 0, 0, 0};
    uint16_t senderPort = 0;  // of the last datagram received
    int socketHandle = -1;
    std::string device;

  private:
    bool EnableBroadcast();
    void BindToDevice();
};

}  // namespace qarvel
