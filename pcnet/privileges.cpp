/*
 * Tells refusals for lack of permission from other errors, and combines the helper's permissions
 * with a trial ICMP socket.
 */
#include "pcnet/privileges.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "pcnet/net_probe.h"

namespace qarvel {
namespace {

bool MayOpenDatagramIcmp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // Only a permission error counts as "may not"; another failure says nothing about rights.
    if (fd < 0) return !IsPermissionError(errno);
    close(fd);
    return true;
}

}  // namespace

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

bool MayUseNetworkAsNeeded() {
    const HelperPermissions helper = AskHelperPermissions();
    return helper.udp && (helper.icmp || MayOpenDatagramIcmp());
}

}  // namespace qarvel
