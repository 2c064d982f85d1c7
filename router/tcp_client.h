#pragma once
// One-shot IPv4 TCP connection: connect, send one request, collect the reply until the
// peer closes or falls silent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "router/fixed_text.h"

namespace qarvel {

inline constexpr std::size_t kMaxReply = 65536;
inline constexpr int kConnectTimeoutSeconds = 5;

class TcpClient {
  public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void SetAddress(std::string_view dottedQuad);
    void SetPort(uint16_t port) { remotePort = port; }

    // Connects with a time-out of its own, so a dead address costs seconds, not minutes.
    bool Connect();
    bool Send(std::string_view text);
    // Collects the reply: each wait for more data lasts up to the time-out; ends when the
    // peer closes, falls silent or 65536 bytes have come. destination receives at most
    // capacity - 1 bytes. True when at least one byte arrived.
    bool ReceiveAll(int seconds, int microseconds, std::string& destination,
                    std::size_t capacity = kMaxReply + 1);
    void Close();

    FixedText<17> remoteAddress;
    uint32_t remoteIp = 0;  // network byte order
    uint16_t remotePort = 10293;
    int socketHandle = -1;
    std::size_t receivedLength = 0;
    // Why Connect failed (an errno value; ETIMEDOUT when no answer came in time).
    int connectError = 0;

  private:
    char m_receiveBuffer[kMaxReply + 1];
};

// Waits until fd is readable (or writable); false on time-out or error.
bool WaitForSocket(int fd, bool forWrite, int seconds, int microseconds);

}  // namespace qarvel
