#include "pcnet/upnp_gateway.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
bool GatewayMayAnswer(const std::string& gateway) {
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
        if (ready == 0) CountRequestedWait(kRefusalWaitMs);
        if (ready > 0 && recv(s, answer, sizeof(answer), 0) < 0 && errno == ECONNREFUSED)
            may = false;
    }
    close(s);
    return may;
}

}  // namespace

bool ReadUpnpGateway(const std::string& gateway, UpnpGatewayReading& reading) {
    reading = {};
    if (!GatewayMayAnswer(gateway)) return false;
    int error = 0;
    // Both versions of the gateway device asked at once, one wait for all answers.
    const char* const types[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                 "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(types, kUpnpSearchMs, nullptr, nullptr, 0, 0, kSearchTtl, &error, 1);
    CountRequestedWait(kUpnpSearchMs);  // the search listens for its whole window
    if (!devices) return false;
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof(lanAddress));
    freeUPNPDevlist(devices);
    if (found == 0) return false;
    // Only the device that is this computer's gateway speaks for the way to the Internet.
    std::string host, path;
    uint16_t port = 0;
    const bool atGateway = (found == 1 || found == 2) && urls.controlURL &&
                           SplitUrl(urls.controlURL, host, port, path) && host == gateway;
    if (atGateway) {
        char status[64] = {}, lastError[64] = {}, external[40] = {};
        unsigned int uptime = 0;
        if (UPNP_GetStatusInfo(urls.controlURL, data.first.servicetype, status, &uptime,
                               lastError) == UPNPCOMMAND_SUCCESS)
            reading.status = Plain(status, sizeof(status) - 1);
        if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external) ==
            UPNPCOMMAND_SUCCESS) {
            uint8_t bytes[4];
            const std::string text = Plain(external, sizeof(external) - 1);
            if (ParseIpv4(text.c_str(), bytes)) reading.externalAddress = text;
        }
    }
    FreeUPNPUrls(&urls);
    return atGateway;
}

}  // namespace qarvel
