/*
 * Opens a single IPv4 connection, sends a text and gathers the reply, with connecting and
 * receiving both bounded in time through WaitForSocket. The address and port must be set before
 * Connect; Send and ReceiveAll then work on the socket it left in socketHandle. A handle of -1
 * means closed, and Send and ReceiveAll then return false at once.
 */
#include "router/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qarvel {

bool WaitForSocket(int fd, bool forWrite, int seconds, int microseconds) {
    // poll rather than select: the same time-out semantics without the FD_SETSIZE limit.
    pollfd p{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    // What is left below a millisecond is dropped: 0 s and 999 us give 0 ms, a check that does not
    // wait.
    const int ms = seconds * 1000 + microseconds / 1000;
    int r;
    do {
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // poll also reports an error or a hang-up as an event, so true means that the next call on the
    // socket will not block, not that it will succeed.
    return r > 0;
}

TcpClient::TcpClient() {
    SetAddress("192.168.123.254");
    std::memset(m_receiveBuffer, 0, sizeof(m_receiveBuffer));
}

TcpClient::~TcpClient() {
    Close();
}

void TcpClient::SetAddress(std::string_view dottedQuad) {
    remoteAddress = dottedQuad;
    remoteIp = inet_addr(remoteAddress.c_str());
}

bool TcpClient::Connect() {
    socketHandle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketHandle < 0) return false;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(remotePort);
    to.sin_addr.s_addr = remoteIp;

    const int flags = fcntl(socketHandle, F_GETFL);
    fcntl(socketHandle, F_SETFL, flags | O_NONBLOCK);
    bool ok = connect(socketHandle, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    connectError = ok ? 0 : errno;
    if (!ok && connectError == EINPROGRESS) {
        // Holds unless the wait below ends with an answer; only then does SO_ERROR tell whether
        // the connection was made or why not.
        connectError = ETIMEDOUT;
        if (WaitForSocket(socketHandle, true, kConnectTimeoutSeconds, 0)) {
            int error = 0;
            socklen_t len = sizeof(error);
            ok = getsockopt(socketHandle, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
            connectError = ok ? 0 : error;
        }
    }
    // Back to blocking mode, so that Send waits for buffer space instead of failing at once.
    fcntl(socketHandle, F_SETFL, flags);
    if (!ok) Close();
    return ok;
}

bool TcpClient::Send(std::string_view text) {
    if (socketHandle < 0) return false;
    return send(socketHandle, text.data(), text.size(), MSG_NOSIGNAL) > 0;
}

bool TcpClient::ReceiveAll(int seconds, int microseconds, std::string& destination,
                           std::size_t capacity) {
    receivedLength = 0;
    bool got = false;
    if (socketHandle < 0) return false;
    // The time-out holds for the whole reply: a peer that trickles bytes cannot stretch it.
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
    const auto left = [&] {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        return us > 0 ? us : 0;
    };
    for (int64_t us = left();
         us > 0 && WaitForSocket(socketHandle, false, static_cast<int>(us / 1000000),
                                 static_cast<int>(us % 1000000));
         us = left()) {
        if (receivedLength >= kMaxReply) break;  // the reply never grows beyond 64 KiB
        const ssize_t n =
            recv(socketHandle, m_receiveBuffer + receivedLength, kMaxReply - receivedLength, 0);
        if (n <= 0) break;
        receivedLength += static_cast<std::size_t>(n);
        got = true;
    }
    // Copied out once, when the reply is complete.
    if (got)
        destination.assign(m_receiveBuffer,
                           capacity == 0 ? 0 : std::min(receivedLength, capacity - 1));
    // With nothing received, destination keeps its old text. receivedLength counts all bytes read
    // even when capacity cuts the copy: 250 bytes with capacity 100 copy 99.
    return got;
}

void TcpClient::Close() {
    if (socketHandle >= 0) close(socketHandle);
    socketHandle = -1;
}

}  // namespace qarvel
