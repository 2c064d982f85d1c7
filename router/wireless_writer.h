#pragma once
// Writing the wireless settings to the router's wireless CGI.

#include <string>
#include <string_view>

#include "router/router_request.h"

namespace qarvel {

struct WirelessSettings;

struct WirelessRequest {
    std::string path;  // without the router address in front
    int timeoutSeconds;
};

// The wlap request for ssid and key with the channel, security and key kind of wireless. A
// channel of "Auto" becomes "0" there, as the router spells automatic selection.
WirelessRequest BuildWirelessRequest(WirelessSettings& wireless, std::string_view ssid,
                                     std::string_view key);

bool WriteWirelessSettings(const RouterAccess& router, WirelessSettings& wireless,
                           std::string_view ssid, std::string_view key);

}  // namespace qarvel
