/*
 * Sends datagrams between two UdpEndpoint objects over loopback, covering the reply to the last
 * sender, truncated receives, time-outs, repeated closing and the payload limit. The server must
 * be bound before its port can be read and given to the client.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "router/udp_endpoint.h"

using namespace qarvel;

namespace {
// Asks the socket for the port the kernel chose, converted from network byte order.
uint16_t BoundPort(const UdpEndpoint& e) {
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    getsockname(e.socketHandle, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}
}  // namespace

TEST(UdpEndpoint, BoundEndpointAnswersItsLastSender) {
    UdpEndpoint server;
    // Port 0 lets the kernel pick a free one, so parallel runs do not collide.
    server.SetLocalPort(0);
    ASSERT_TRUE(server.OpenBound());
    const uint16_t port = BoundPort(server);

    UdpEndpoint client;
    client.SetAddress("127.0.0.1");
    client.SetRemotePort(port);
    ASSERT_TRUE(client.OpenSender());
    const uint8_t hello[] = {'h', 'i'};
    client.SetPayload(hello, sizeof(hello));
    ASSERT_TRUE(client.SendTo(1));

    uint8_t got[1] = {};
    ASSERT_TRUE(server.ReceiveInto(1, 0, got, sizeof(got)));  // only what fits is kept
    EXPECT_EQ(got[0], 'h');
    // The length reports the whole datagram, 2 bytes, although only 1 was stored.
    EXPECT_EQ(server.receivedLength, 2);
    uint8_t sender[4];
    server.GetSenderAddress(sender);
    EXPECT_EQ(sender[0], 127);
    EXPECT_EQ(sender[3], 1);

    const uint8_t back[] = {'o', 'k'};
    server.SetPayload(back, sizeof(back));
    // No address was set on the server; the reply goes to the sender recorded by the receive
    // above.
    ASSERT_TRUE(server.SendTo(1));
    ASSERT_TRUE(client.Receive(1, 0));
    EXPECT_EQ(client.receiveBuffer[0], 'o');

    EXPECT_FALSE(client.Receive(0, 200000));  // nothing more: time-out
    server.Close();
    server.Close();
    UdpEndpoint never;
    never.Close();
}

TEST(UdpEndpoint, PayloadNeverExceedsOneFrame) {
    UdpEndpoint e;
    std::vector<uint8_t> big(4000, 0xAB);
    e.SetPayload(big.data(), big.size());
    EXPECT_EQ(e.sendLength, kMaxDatagram);
    EXPECT_FALSE(e.SendTo(1));  // not open
}
