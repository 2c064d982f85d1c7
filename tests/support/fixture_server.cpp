/*
 * Answers a single TCP client on loopback from a background thread, as the test has scripted. The
 * socket is bound and listening before the thread starts, so the port is known and a client can
 * connect as soon as the constructor returns. Serve takes one connection, hands the request over
 * through m_haveRequest and replies by mode, and m_stop ends its waits.
 */
#include "tests/support/fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace qarvel::test {

FixtureServer::FixtureServer(std::string reply, Mode mode)
    : m_reply(std::move(reply)), m_mode(mode) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(m_listener, 4);
    socklen_t len = sizeof(a);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

FixtureServer::~FixtureServer() {
    // The flag is set before shutdown wakes the poll in Serve, which then returns without calling
    // accept. The listener is closed only after the join because the thread still uses it.
    m_stop = true;
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
}

std::string FixtureServer::Request() {
    // 500 waits of 10 ms give the client about five seconds; after that the result is empty.
    for (int i = 0; i < 500 && !m_haveRequest; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_haveRequest ? m_request : std::string();
}

void FixtureServer::Serve() {
    pollfd p{m_listener, POLLIN, 0};
    while (!m_stop && poll(&p, 1, 100) == 0) {
    }
    if (m_stop) return;
    const int fd = accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char buffer[4096];
    pollfd c{fd, POLLIN, 0};
    while (request.find("\r\n\r\n") == std::string::npos && poll(&c, 1, 2000) > 0) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    // The string is complete before the atomic flag is set, so a reader that sees the flag needs
    // no lock.
    m_request = request;
    m_haveRequest = true;
    if (m_mode == Mode::Trickle) {
        for (size_t i = 0; i < m_reply.size() && !m_stop; ++i) {
            if (send(fd, m_reply.data() + i, 1, MSG_NOSIGNAL) <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } else if (m_mode != Mode::Silent) {
        size_t sent = 0;
        while (sent < m_reply.size()) {
            const ssize_t n = send(fd, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }
    if (m_mode != Mode::ReplyAndClose) {
        // Hold the connection until the client gives up or the test ends.
        while (!m_stop && poll(&c, 1, 100) >= 0) {
            if ((c.revents & (POLLIN | POLLHUP)) && recv(fd, buffer, sizeof(buffer), 0) <= 0) break;
        }
    }
    close(fd);
}

}  // namespace qarvel::test
