#include "pcnet/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <cstring>

#include "router/http_client.h"
#include "router/validators.h"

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

}  // namespace

bool ReadUpnpGateway(const std::string& gateway, UpnpGatewayReading& reading) {
    reading = {};
    int error = 0;
    // Both versions of the gateway device asked at once, one wait for all answers.
    const char* const types[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                 "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(types, kUpnpSearchMs, nullptr, nullptr, 0, 0, kSearchTtl, &error, 1);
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
