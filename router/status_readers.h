#pragma once
// Reading the router's state from its plain status pages (sysinfo.htm and zero.htm with a
// selector). Each reader fetches one page with the stored credentials and picks values out
// of it by fixed markers; the Parse functions are that second half, on a reply in hand.

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "router/fixed_text.h"
#include "router/router_request.h"

namespace qarvel {

// Entry i set: channel i + 1 is allowed.
using ChannelTable = std::array<uint8_t, 16>;

struct WirelessStatus {
    FixedText<33> ssid;
    FixedText<7> channel;  // "0" when the router picks the channel itself
    FixedText<20> securityName;
    FixedText<129> key;
};

struct WanAddresses {
    uint8_t valid = 0;
    // The router's own WAN address and mask, where its page tells them (empty otherwise).
    FixedText<17> address;
    FixedText<17> mask;
    FixedText<17> gateway;
    FixedText<17> dns1;
    FixedText<17> dns2;
};

bool ReadSystemInfo(const RouterAccess& router, ChannelTable& channels);
// Also sets security (a SecurityMode) from the router's security code.
bool ReadWirelessStatus(const RouterAccess& router, WirelessStatus& status, int32_t& security);
bool ReadWanLinkUp(const RouterAccess& router, uint8_t& linkUp);
// detectedType (a WanType) is only written when the link is up.
bool ReadWanLinkState(const RouterAccess& router, uint8_t& linkUp, int32_t& detectedType,
                      int timeoutSeconds = kHttpTimeoutSeconds);
bool ReadWanAddresses(const RouterAccess& router, WanAddresses& addresses,
                      int timeoutSeconds = kHttpTimeoutSeconds);
// The DNS servers among the addresses: none, one or two.
std::vector<std::string> DnsServers(const WanAddresses& addresses);
// The host's first IPv4 address as a dotted quad; empty and false when it does not resolve.
bool ResolveHost(const std::string& hostName, FixedText<17>& dottedQuad);

// The extraction of each reader over a reply (headers and body as one text). The wireless
// parse takes the security code it may leave unchanged.
bool ParseSystemInfo(std::string_view reply, ChannelTable& channels);
bool ParseWirelessStatus(std::string_view reply, WirelessStatus& status, int32_t& security);
bool ParseWanLinkUp(std::string_view reply, uint8_t& linkUp);
bool ParseWanLinkState(std::string_view reply, uint8_t& linkUp, int32_t& detectedType);
bool ParseWanAddresses(std::string_view reply, WanAddresses& addresses);

}  // namespace qarvel
