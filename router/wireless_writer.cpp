/*
 * Turns the wireless settings into a single router request and sends it. BuildWirelessRequest
 * starts from a fixed base, adds the network name and channel, then the fields that the chosen
 * security needs. WriteWirelessSettings hands the finished path and its time-out to
 * RouterGetDiscard and returns that call's result.
 */
#include "router/wireless_writer.h"

#include "router/http_client.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// WPA requests take the router longer to answer.
constexpr int kWpaTimeoutSeconds = 25;

struct WpaCode {
    int32_t security;
    std::string_view cs;
};
constexpr WpaCode kWpaCodes[] = {
    {kSecurityWpaPsk, "3"}, {kSecurityWpa2Psk, "4"}, {kSecurityWpaMixed, "5"}};

// WEP key type by key size (5 or 10 characters: 64-bit) and kind (text or hexadecimal).
std::string_view WepKeyType(std::string_view key, bool isText) {
    // A text key of 5 characters gives "129" and a hexadecimal key of 26 gives "2": every length
    // other than 5 and 10 counts as the longer size, so nothing here rejects a wrong length.
    const bool is64 = key.size() == 5 || key.size() == 10;
    if (is64) return isText ? "129" : "1";
    return isText ? "130" : "2";
}

}  // namespace

WirelessRequest BuildWirelessRequest(WirelessSettings& wireless, std::string_view ssid,
                                     std::string_view key) {
    WirelessRequest request{"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa",
                            kHttpTimeoutSeconds};
    // wireless is the caller's own record, so its channel stays "0" after the request is built.
    if (wireless.channel == "Auto") wireless.channel = "0";
    request.path += "&ZN=" + UrlEncode(ssid) + "&ZC=" + UrlEncode(wireless.channel.view());

    const bool isText = wireless.keyIsText == 1;
    if (wireless.security == kSecurityNone) {
        request.path += "&CS=0";
    } else if (wireless.security == kSecurityWep) {
        request.path += "&CS=1&ZS=" + std::string(WepKeyType(key, isText)) + "&KM%23=000F";
        request.path += "&ZO0=" + UrlEncode(key);
    } else {
        // A security value without a row in kWpaCodes adds no security fields and keeps the
        // default time-out.
        for (const auto& wpa : kWpaCodes) {
            if (wpa.security != wireless.security) continue;
            request.path += "&KM%23=00FF&KM4=o&CS=" + std::string(wpa.cs);
            request.path += isText ? "&KM5=x" : "&KM5=o";
            request.path += "&PK=" + UrlEncode(key);
            request.timeoutSeconds = kWpaTimeoutSeconds;
        }
    }
    return request;
}

bool WriteWirelessSettings(const RouterAccess& router, WirelessSettings& wireless,
                           std::string_view ssid, std::string_view key) {
    const WirelessRequest request = BuildWirelessRequest(wireless, ssid, key);
    return RouterGetDiscard(router, request.path, request.timeoutSeconds);
}

}  // namespace qarvel
