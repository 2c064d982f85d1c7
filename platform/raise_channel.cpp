#include "platform/raise_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qarvel {

namespace {

bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

RaiseChannel::~RaiseChannel() {
    Close();
}

bool RaiseChannel::Listen(const std::string& path) {
    Close();
    sockaddr_un address{};
    if (!AddressOf(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    unlink(path.c_str());
    // Created owner-only from the start, so nobody else can connect in the gap before a chmod.
    const mode_t old = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    umask(old);
    if (!bound || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

int RaiseChannel::TakeRequests() {
    int count = 0;
    for (int peer; m_fd >= 0 && (peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        close(peer);  // the connection is the request; what it sends does not matter
        ++count;
    }
    return count;
}

void RaiseChannel::Close() {
    if (m_fd < 0) return;
    close(m_fd);
    unlink(m_path.c_str());
    m_fd = -1;
    m_path.clear();
}

bool RaiseChannel::Ask(const std::string& path) {
    sockaddr_un address{};
    if (!AddressOf(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool asked =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        send(fd, "raise\n", 6, MSG_NOSIGNAL) == 6;
    close(fd);
    return asked;
}

}  // namespace qarvel
