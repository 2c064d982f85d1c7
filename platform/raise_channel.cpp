/*
 * Carries raise requests between two processes over a Unix stream socket. The running copy binds
 * and listens, then takes the waiting connections one after another and reads a line from each;
 * the second start connects, writes its line and closes. Both sides use the same address builder
 * and the same token check. The descriptor and the path are stored together once listening has
 * succeeded, and closing needs both to remove the socket's file.
 */
#include "platform/raise_channel.h"

#include <poll.h>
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
    // The terminating null must fit too; a longer path is refused, since a cut one would name
    // another file.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

constexpr std::string_view kVerb = "raise";
constexpr std::size_t kMaxToken = 255;
constexpr int kLineWaitMs = 200;  // a second start sends its line right after connecting

// The request's line from peer, read until a newline, its end, kLineWaitMs or more than a line
// can hold.
std::string ReadLine(int peer) {
    std::string line;
    char buffer[kMaxToken + 16];
    // A stream may deliver the line in pieces. The longest valid one takes 5 + 1 + 255 + 1 = 262
    // bytes, and the buffer holds 271.
    while (line.size() < sizeof(buffer) && line.find('\n') == std::string::npos) {
        pollfd wait{peer, POLLIN, 0};
        if (poll(&wait, 1, kLineWaitMs) <= 0) break;
        const ssize_t got = recv(peer, buffer, sizeof(buffer) - line.size(), 0);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

bool RaiseChannel::IsActivationToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxToken) return false;
    for (const char c : token)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string RaiseChannel::TokenOfRequest(std::string_view line) {
    // "raise abc" has its space at index 5 and gives "abc"; "raise" and "raise " are too short to
    // hold a token.
    if (line.size() <= kVerb.size() + 1 || line.substr(0, kVerb.size()) != kVerb ||
        line[kVerb.size()] != ' ')
        return {};
    const std::string_view token = line.substr(kVerb.size() + 1);
    return IsActivationToken(token) ? std::string(token) : std::string();
}

RaiseChannel::~RaiseChannel() {
    Close();
}

bool RaiseChannel::Listen(const std::string& path) {
    Close();
    sockaddr_un address{};
    if (!AddressOf(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // bind fails while the name exists, so the old file goes first.
    unlink(path.c_str());
    // Created owner-only from the start, so nobody else can connect in the gap before a chmod.
    const mode_t old = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // The mask belongs to the whole process, so it is put back whether or not bind succeeded.
    umask(old);
    if (!bound || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

int RaiseChannel::TakeRequests(std::string* token) {
    int count = 0;
    // The listening socket is non-blocking: accept4 fails once the queue is empty, which ends the
    // loop instead of hanging the caller.
    for (int peer; m_fd >= 0 && (peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        // The connection is the request; a line that is not one only loses its token.
        const std::string line = ReadLine(peer);
        close(peer);
        ++count;
        if (token) *token = TokenOfRequest(line);
    }
    return count;
}

void RaiseChannel::Close() {
    // A channel that is not listening has no file of its own to remove, so repeated calls do
    // nothing.
    if (m_fd < 0) return;
    close(m_fd);
    unlink(m_path.c_str());
    m_fd = -1;
    m_path.clear();
}

bool RaiseChannel::Ask(const std::string& path, std::string_view token) {
    sockaddr_un address{};
    if (!AddressOf(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    std::string line(kVerb);
    // A token that fails the check is left out, and the plain request still goes.
    if (IsActivationToken(token)) line.append(" ").append(token);
    line += '\n';
    // With MSG_NOSIGNAL a peer that has already closed makes send fail rather than raise SIGPIPE.
    const bool asked =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    close(fd);
    return asked;
}

}  // namespace qarvel
