#include "pcnet/privileges.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace qarvel {
namespace {

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

bool MayBindDhcpClientPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return !IsPermissionError(errno);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(68);
    const bool refused = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 &&
                         IsPermissionError(errno);
    close(fd);
    return !refused;
}

bool MayOpenIcmpSocket() {
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (!IsPermissionError(errno)) return true;
    }
    return false;
}

}  // namespace

bool MayUseNetworkAsNeeded() {
    return MayBindDhcpClientPort() && MayOpenIcmpSocket();
}

}  // namespace qarvel
