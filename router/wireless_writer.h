#pragma once
// Writing the wireless settings to the router's wireless CGI, the status command, and the
// reboot that makes the written WAN and wireless settings take effect.

#include <string>
#include <string_view>

namespace qarvel {

struct WirelessRequest {
    std::string path;  // without the router address in front
    int timeoutSeconds;
};

// The wlap request for ssid and key with the record's channel, security and key kind. A
// channel of "Auto" becomes "0" in the record, as the router spells automatic selection.
WirelessRequest BuildWirelessRequest(std::string_view ssid, std::string_view key);

bool WriteWirelessSettings(std::string_view ssid, std::string_view key);
bool SendStatusCommand();
bool RebootRouter();

}  // namespace qarvel
