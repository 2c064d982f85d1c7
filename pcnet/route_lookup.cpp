#include "pcnet/route_lookup.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "pcnet/switch_to_dhcp.h"

namespace qarvel {

bool RouteTowards(const std::string& address, RouteChoice& choice) {
    choice = {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // discard: connect() on a datagram socket sends nothing
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const bool routed = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
                        getsockname(s, reinterpret_cast<sockaddr*>(&from), &length) == 0;
    close(s);
    if (!routed) return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    choice.source = text;

    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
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
    if (!IsSafeInterfaceName(adapter)) return 0;
    std::ifstream file("/sys/class/net/" + adapter + "/mtu");
    int mtu = 0;
    if (!(file >> mtu) || mtu < 0 || mtu > 65535) return 0;
    return mtu;
}

}  // namespace qarvel
