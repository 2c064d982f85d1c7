#include "pcnet/upnp_gateway.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>

#include "pcnet/bounded_child.h"
#include "router/http_client.h"
#include "router/validators.h"
#include "router/wait.h"

namespace qarvel {
namespace {

// Datagrams of the search go no further than the LAN.
constexpr unsigned char kSearchTtl = 1;

// Plain printable text of at most limit bytes, else empty.
std::string Plain(const char* text, std::size_t limit) {
    const std::size_t length = strnlen(text, limit + 1);
    if (length > limit) return {};
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7e) return {};
    return std::string(text, length);
}

// How long a gateway may take to refuse the search outright.
constexpr int kRefusalWaitMs = 300;

// A search sent to the gateway's SSDP port alone: false when the gateway refuses it at once
// (nothing listens there, the system says so with an ICMP "port unreachable"), so the search of
// the whole LAN and its wait can be spared. An answer or silence leaves it to that search.
bool GatewayMayAnswer(const std::string& gateway, int& waitedMs) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    if (inet_pton(AF_INET, gateway.c_str(), &to.sin_addr) != 1) return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return true;
    static constexpr char kSearch[] =
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
        "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n";
    bool may = true;
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
        send(s, kSearch, sizeof(kSearch) - 1, 0) >= 0) {
        pollfd p{s, POLLIN, 0};
        char answer[512];
        const int ready = poll(&p, 1, kRefusalWaitMs);
        if (ready == 0) waitedMs += kRefusalWaitMs;
        if (ready > 0 && recv(s, answer, sizeof(answer), 0) < 0 && errno == ECONNREFUSED)
            may = false;
    }
    close(s);
    return may;
}

// Devices whose description lies at host, the others freed.
UPNPDev* KeepDevicesAt(UPNPDev* devices, const std::string& host) {
    UPNPDev* kept = nullptr;
    UPNPDev* others = nullptr;
    while (devices) {
        UPNPDev* next = devices->pNext;
        std::string at, path;
        uint16_t port = 0;
        const bool here = devices->descURL && SplitUrl(devices->descURL, at, port, path) && at == host;
        devices->pNext = here ? kept : others;
        (here ? kept : others) = devices;
        devices = next;
    }
    freeUPNPDevlist(others);
    return kept;
}

// The whole look, as the child runs it: the waits it asked for in milliseconds, then "1" and
// the status and external address when the gateway is an Internet gateway device, else "0",
// a line each.
std::string LookAtGateway(const std::string& gateway) {
    int waitedMs = 0;
    const auto told = [&](const std::string& found) { return std::to_string(waitedMs) + "\n" + found; };
    if (!GatewayMayAnswer(gateway, waitedMs)) return told("0");
    int error = 0;
    // Both versions of the gateway device asked at once, one wait for all answers.
    const char* const types[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                 "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(types, kUpnpSearchMs, nullptr, nullptr, 0, 0, kSearchTtl, &error, 1);
    waitedMs += kUpnpSearchMs;  // the search listens for its whole window
    // Whatever else on the LAN answers, only this computer's gateway speaks for the way to
    // the Internet: no other device's description is even fetched.
    devices = KeepDevicesAt(devices, gateway);
    if (!devices) return told("0");
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof(lanAddress));
    freeUPNPDevlist(devices);
    if (found == 0) return told("0");
    std::string host, path;
    uint16_t port = 0;
    const bool atGateway = (found == 1 || found == 2) && urls.controlURL &&
                           SplitUrl(urls.controlURL, host, port, path) && host == gateway;
    std::string answer = told("0");
    if (atGateway) {
        char status[64] = {}, lastError[64] = {}, external[40] = {};
        unsigned int uptime = 0;
        if (UPNP_GetStatusInfo(urls.controlURL, data.first.servicetype, status, &uptime,
                               lastError) != UPNPCOMMAND_SUCCESS)
            status[0] = '\0';
        if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external) !=
            UPNPCOMMAND_SUCCESS)
            external[0] = '\0';
        answer = told("1\n" + Plain(status, sizeof(status) - 1) + "\n" +
                      Plain(external, sizeof(external) - 1));
    }
    FreeUPNPUrls(&urls);
    return answer;
}

}  // namespace

bool ParseUpnpAnswer(std::string_view answer, UpnpGatewayReading& reading, int& waitedMs) {
    reading = {};
    waitedMs = 0;
    if (answer.size() > kUpnpAnswerMax) return false;
    std::string lines[4];
    std::size_t count = 0;
    for (std::size_t from = 0; count < 4 && from <= answer.size(); ++count) {
        const std::size_t end = std::min(answer.find('\n', from), answer.size());
        lines[count] = std::string(answer.substr(from, end - from));
        from = end + 1;
    }
    const std::string& waits = lines[0];
    if (count < 2 || waits.empty() || waits.size() > 5 ||
        waits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    waitedMs = std::stoi(waits);
    if (lines[1] != "1" || count < 4) return false;
    reading.status = Plain(lines[2].c_str(), 63);
    const std::string external = Plain(lines[3].c_str(), 39);
    uint8_t bytes[4];
    if (ParseIpv4(external, bytes)) reading.externalAddress = external;
    return true;
}

bool ReadUpnpGateway(const std::string& gateway, UpnpGatewayReading& reading) {
    reading = {};
    const std::optional<std::string> answer =
        RunBounded([&] { return LookAtGateway(gateway); },
                   {.deadlineMs = kUpnpDeadlineMs, .memoryBytes = 32u << 20, .answerBytes = kUpnpAnswerMax});
    int waitedMs = 0;
    const bool found = answer && ParseUpnpAnswer(*answer, reading, waitedMs);
    // A look cut off at the deadline waited for its whole search.
    CountRequestedWait(answer ? static_cast<uint32_t>(waitedMs) : kUpnpSearchMs);
    return found;
}

}  // namespace qarvel
