/*
 * Finds the source address, next hop and interface the system would use towards an IPv4 address,
 * and reads an adapter's MTU. RouteTowards lets the kernel choose by connecting a datagram socket,
 * asks for the gateway over netlink, then matches the source address against the interface list.
 * Only the first step decides success; gateway and interface name may stay empty.
 */
#include "pcnet/route_lookup.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "pcnet/switch_to_dhcp.h"

namespace qarvel {
namespace {

// The next hop the kernel picks for address (RTM_GETROUTE); empty when the address is on
// link or the kernel does not say.
std::string KernelNextHop(const in_addr& address) {
    const int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) return {};
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    // The length grows in two steps: 16 bytes of header and 12 of rtmsg make 28, which is where
    // the attribute starts; its 4 bytes of header and 4 of address bring the total to 36.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    // All 32 bits count: the question is about one host, not a subnet.
    request.route.rtm_dst_len = 32;
    auto* destination = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                  NLMSG_ALIGN(request.header.nlmsg_len));
    destination->rta_type = RTA_DST;
    destination->rta_len = RTA_LENGTH(sizeof(address));
    std::memcpy(RTA_DATA(destination), &address, sizeof(address));
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + destination->rta_len;
    std::string gateway;
    timeval wait{1, 0};  // the kernel answers at once; never wait long for it
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    char reply[8192];
    if (send(s, &request, request.header.nlmsg_len, 0) >= 0) {
        // One read is enough, since a request without the dump flag is answered with a single
        // route. On a timeout n is -1, and the n > 0 test keeps the loop from looking at the
        // unfilled buffer.
        const ssize_t n = recv(s, reply, sizeof(reply), 0);
        int left = static_cast<int>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(reply); n > 0 && NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // A refusal comes as an error message, is skipped here, and leaves the gateway empty.
            if (header->nlmsg_type != RTM_NEWROUTE) continue;
            auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
            int length = static_cast<int>(RTM_PAYLOAD(header));
            for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
                // An on-link route carries no gateway attribute. The size test makes sure there
                // are four bytes for inet_ntop to read.
                if (a->rta_type != RTA_GATEWAY || RTA_PAYLOAD(a) != sizeof(in_addr)) continue;
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, RTA_DATA(a), text, sizeof(text));
                gateway = text;
            }
        }
    }
    close(s);
    return gateway;
}

}  // namespace

bool RouteTowards(const std::string& address, RouteChoice& choice) {
    // Cleared first, so no field of an earlier lookup survives a failure.
    choice = {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // discard: connect() on a datagram socket sends nothing
    // Takes dotted IPv4 only; host names and IPv6 addresses return false.
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    // Connecting makes the kernel look up the route and fix the local address, which getsockname
    // then reads. Without a route connect fails.
    const bool routed = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
                        getsockname(s, reinterpret_cast<sockaddr*>(&from), &length) == 0;
    close(s);
    if (!routed) return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    choice.source = text;
    choice.gateway = KernelNextHop(to.sin_addr);

    ifaddrs* list = nullptr;
    // Still true: the route is known, only the interface name stays empty.
    if (getifaddrs(&list) != 0) return true;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Some interfaces are listed without an address, so the pointer is tested before its
        // family. If two hold the same address, the first listed wins.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* held = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (held->sin_addr.s_addr != from.sin_addr.s_addr) continue;
        choice.interfaceName = entry->ifa_name;
        break;
    }
    freeifaddrs(list);
    return true;
}

int AdapterMtu(const std::string& adapter) {
    // The name becomes part of a path, and the check keeps out '/' and names over 15 characters.
    if (!IsSafeInterfaceName(adapter)) return 0;
    std::ifstream file("/sys/class/net/" + adapter + "/mtu");
    int mtu = 0;
    // A file that did not open fails the read as well, so it also gives 0, as does a value such as
    // 65536.
    if (!(file >> mtu) || mtu < 0 || mtu > 65535) return 0;
    return mtu;
}

}  // namespace qarvel
