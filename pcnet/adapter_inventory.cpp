/*
 * Asks the kernel over netlink for links, IPv4 addresses and default routes, joins the answers by
 * interface index, and reduces them to the one adapter the program reports. ListAdapters takes the
 * snapshot and ChooseWorkingAdapter picks from it; GetPcAddress and WaitForPcAddress repeat the
 * pair through WaitForAdapters until the address is usable, while GetPcIpInfo and AdapterHasLink
 * look once. The DHCP state starts as a guess from the address's lifetime and gives way to
 * NetworkManager's profile where that has an answer. DNS servers come separately, from the
 * resolver files.
 */
#include "pcnet/adapter_inventory.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "pcnet/network_manager.h"
#include "router/validators.h"
#include "router/wait.h"

// The netlink walking macros cast the C way.
#pragma GCC diagnostic ignored "-Wold-style-cast"

namespace qarvel {
namespace {

std::string AddressText(const void* bytes) {
    return FormatIpv4(static_cast<const uint8_t*>(bytes));
}

std::string MaskText(int prefix) {
    const uint32_t mask = prefix <= 0 ? 0 : htonl(0xFFFFFFFFu << (32 - std::min(prefix, 32)));
    return AddressText(&mask);
}

// One netlink dump (RTM_GETLINK, RTM_GETADDR or RTM_GETROUTE); calls visit for each message.
template <typename Visit>
bool NetlinkDump(uint16_t type, Visit visit) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return false;
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    // Links belong to no address family. Addresses and routes are limited to IPv4, which is why
    // the visitors can hand their attributes to AddressText as four bytes.
    request.body.rtgen_family = type == RTM_GETLINK ? AF_UNSPEC : AF_INET;
    if (send(fd, &request, sizeof(request), 0) < 0) {
        close(fd);
        return false;
    }
    // The buffer is read through nlmsghdr pointers, so it needs that type's alignment.
    alignas(nlmsghdr) char buffer[32768];
    bool ok = false, done = false;
    // A dump may arrive in several datagrams, each with several messages. Only NLMSG_DONE makes it
    // a success; a receive error or NLMSG_ERROR ends it with false, although visit may already
    // have seen part of the list.
    while (!done) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        auto len = static_cast<unsigned>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, len);
             h = NLMSG_NEXT(h, len)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                ok = done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            visit(h);
        }
    }
    close(fd);
    return ok;
}

}  // namespace

bool ListAdapters(std::vector<AdapterEntry>& adapters) {
    adapters.clear();
    std::map<int, AdapterEntry> byIndex;  // interface index order
    // Links have to come first: the address and route passes only fill in entries that this one
    // created, so whatever belongs to the loopback finds no entry and is dropped. Each later pass
    // runs only if the one before it succeeded.
    bool ok = NetlinkDump(RTM_GETLINK, [&](nlmsghdr* h) {
        auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(h));
        if (info->ifi_flags & IFF_LOOPBACK) return;
        byIndex[info->ifi_index].hasLink = (info->ifi_flags & IFF_RUNNING) != 0;
        int len = static_cast<int>(IFLA_PAYLOAD(h));
        for (auto* a = IFLA_RTA(info); RTA_OK(a, len); a = RTA_NEXT(a, len))
            if (a->rta_type == IFLA_IFNAME)
                byIndex[info->ifi_index].name = static_cast<const char*>(RTA_DATA(a));
    });
    ok = ok && NetlinkDump(RTM_GETADDR, [&](nlmsghdr* h) {
             auto* info = static_cast<ifaddrmsg*>(NLMSG_DATA(h));
             auto it = byIndex.find(static_cast<int>(info->ifa_index));
             if (it == byIndex.end() || it->second.ipAddress != "0.0.0.0")
                 return;  // first address only
             int len = static_cast<int>(IFA_PAYLOAD(h));
             std::string local, address;
             // The permanent flag is the first guess; the lifetime, when the message carries one,
             // overrides it.
             bool dynamic = !(info->ifa_flags & IFA_F_PERMANENT);
             for (auto* a = IFA_RTA(info); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
                 if (a->rta_type == IFA_LOCAL) local = AddressText(RTA_DATA(a));
                 if (a->rta_type == IFA_ADDRESS) address = AddressText(RTA_DATA(a));
                 if (a->rta_type == IFA_CACHEINFO) {
                     // A lease has a finite lifetime; a fixed address lives for ever.
                     dynamic = static_cast<ifa_cacheinfo*>(RTA_DATA(a))->ifa_valid != 0xFFFFFFFFu;
                 }
             }
             // On a point-to-point link IFA_ADDRESS is the peer's address and IFA_LOCAL the PC's
             // own, so the local one is preferred when present.
             it->second.ipAddress = local.empty() ? address : local;
             it->second.subnetMask = MaskText(info->ifa_prefixlen);
             it->second.dhcpEnabled = dynamic;
         });
    ok = ok && NetlinkDump(RTM_GETROUTE, [&](nlmsghdr* h) {
             auto* route = static_cast<rtmsg*>(NLMSG_DATA(h));
             if (route->rtm_dst_len != 0 || route->rtm_table != RT_TABLE_MAIN)
                 return;  // default routes
             int len = static_cast<int>(RTM_PAYLOAD(h));
             // Stays -1 when the route names no outgoing interface; no entry has that index, so
             // such a route is ignored.
             int index = -1;
             std::string gateway;
             for (auto* a = RTM_RTA(route); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
                 if (a->rta_type == RTA_OIF) index = *static_cast<int*>(RTA_DATA(a));
                 if (a->rta_type == RTA_GATEWAY) gateway = AddressText(RTA_DATA(a));
             }
             auto it = byIndex.find(index);
             // The first default route with a gateway wins. One without a gateway leaves the text
             // empty, so a later route can still fill it.
             if (it != byIndex.end() && it->second.gateway.empty()) it->second.gateway = gateway;
         });
    // The caller's list was cleared at the start, so a failure leaves it empty rather than half
    // filled.
    if (!ok) return false;
    for (auto& [_, entry] : byIndex) adapters.push_back(entry);
    return true;
}

bool ChooseWorkingAdapter(const std::vector<AdapterEntry>& adapters, PcAdapterRecord& record) {
    record = PcAdapterRecord{};
    if (adapters.empty()) return false;
    // Each pass overwrites the record, so when no adapter has an address the last one remains. The
    // DNS fields are not filled here.
    for (const auto& a : adapters) {
        record.adapterName = a.name;
        record.dhcpEnabled = a.dhcpEnabled ? 1 : 0;
        record.ipAddress = a.ipAddress;
        record.subnetMask = a.subnetMask;
        record.gateway = a.gateway;
        if (a.ipAddress != "0.0.0.0") break;
    }
    return true;
}

bool IsUsableAddress(const std::string& address) {
    // 169.254 addresses are link-local: a host can assign one to itself when no DHCP server
    // answers, so they do not show a working network.
    return !address.empty() && address != "0.0.0.0" && address.rfind("169.254.", 0) != 0;
}

std::vector<std::string> ParseResolvConf(const std::string& text) {
    std::vector<std::string> servers;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword, value;
        in_addr a{};
        // Comments, options and lines of a single word fail the keyword test, and inet_pton drops
        // IPv6 servers: "nameserver ::1" adds nothing.
        if (words >> keyword >> value && keyword == "nameserver" &&
            inet_pton(AF_INET, value.c_str(), &a) == 1)
            servers.push_back(value);
    }
    return servers;
}

std::vector<std::string> ReadDnsServers() {
    auto read = [](const char* path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return ParseResolvConf(text.str());
    };
    auto servers = read("/etc/resolv.conf");
    // systemd-resolved's stub only names itself; its own file has the real servers.
    if (servers.size() == 1 && servers[0] == "127.0.0.53") {
        auto upstream = read("/run/systemd/resolve/resolv.conf");
        // If the second file is absent or lists no IPv4 server, the stub's address is kept, so the
        // result does not become empty.
        if (!upstream.empty()) servers = upstream;
    }
    return servers;
}

namespace {

// Where NetworkManager manages the adapter, its profile's method says whether the address
// comes from DHCP; elsewhere the address's lifetime does (a lease is not permanent).
uint8_t DhcpEnabled(const PcAdapterRecord& record) {
    // The test is whether the profile gave an answer, not what it was: a 0 from it still overrides
    // a lifetime that looked like a lease.
    if (const auto fromProfile = ProfileUsesDhcp(record.adapterName.str())) return *fromProfile;
    return record.dhcpEnabled;
}

bool QueryUntilUsable(uint16_t tries, PcAdapterRecord& record) {
    // Each try rewrites the record, so after a failure it may hold the last adapter chosen, with
    // an address that is not usable.
    return WaitForAdapters(tries, [&](const std::vector<AdapterEntry>& adapters) {
        return ChooseWorkingAdapter(adapters, record) && IsUsableAddress(record.ipAddress.str());
    });
}

}  // namespace

bool WaitForAdapters(uint16_t tries,
                     const std::function<bool(const std::vector<AdapterEntry>&)>& ready) {
    // With tries at 0 the system is not asked at all and the result is false. A stop request is
    // noticed before each new listing.
    for (uint16_t i = 0; i < tries && !StopRequested(); ++i) {
        std::vector<AdapterEntry> adapters;
        if (ListAdapters(adapters) && ready(adapters)) return true;
        // There is no wait after the last try: 3 tries mean three listings with two waits of one
        // second between them.
        if (i + 1 < tries) WaitWithMessages(1000);
    }
    return false;
}

bool GetPcAddress(uint8_t& dhcpEnabled, uint32_t& pcAddress, uint32_t& gateway,
                  std::string& adapterName, uint16_t tries) {
    dhcpEnabled = 0;
    PcAdapterRecord record;
    // On failure only dhcpEnabled has been set, to 0; the other outputs keep what the caller had
    // in them. The profile is looked up after the wait, once, not on every try.
    if (!QueryUntilUsable(tries, record)) return false;
    dhcpEnabled = DhcpEnabled(record);
    pcAddress = inet_addr(record.ipAddress.c_str());
    gateway = inet_addr(record.gateway.c_str());  // empty: INADDR_NONE, matches no router
    adapterName = record.adapterName.str();
    return true;
}

bool GetPcIpInfo(PcIpInfo& info) {
    info = PcIpInfo{};
    const auto dns = ReadDnsServers();
    std::vector<AdapterEntry> adapters;
    PcAdapterRecord record;
    if (!ListAdapters(adapters) || !ChooseWorkingAdapter(adapters, record)) return false;
    info.dhcpEnabled = DhcpEnabled(record);
    info.ipAddress = record.ipAddress.view();
    info.subnetMask = record.subnetMask.view();
    info.gateway = record.gateway.view();
    if (!dns.empty()) info.dns1 = dns[0];
    // Servers beyond the second are not passed on; with fewer than two the remaining fields keep
    // their defaults.
    if (dns.size() > 1) info.dns2 = dns[1];
    info.adapterName = record.adapterName.view();
    return true;
}

bool AdapterHasLink(const std::string& name) {
    std::vector<AdapterEntry> adapters;
    if (!ListAdapters(adapters)) return false;
    for (const AdapterEntry& adapter : adapters)
        if (adapter.name == name) return adapter.hasLink;
    return false;
}

// The same wait as in GetPcAddress, for callers that need only the outcome; the record is thrown
// away.
bool WaitForPcAddress(uint16_t tries) {
    PcAdapterRecord record;
    return QueryUntilUsable(tries, record);
}

}  // namespace qarvel
