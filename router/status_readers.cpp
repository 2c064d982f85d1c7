/*
 * Fetches the router's status pages and picks values out of their text. A reader gets one page
 * through RouterGet and hands the reply to its parser, which works on that text alone and can be
 * run without a router. After a failed request the wireless and address readers still parse, with
 * an empty reply, so that old values do not stay in the result; the others return false without
 * parsing.
 */
#include "router/status_readers.h"

#include <arpa/inet.h>

#include "router/http_client.h"
#include "router/router_request.h"
#include "router/settings.h"

namespace qarvel {
namespace {

// One row per router code; codes may share a mode, as "2" and "3" both give kSecurityWpaPsk.
struct SecurityCode {
    std::string_view code;
    int32_t security;
    std::string_view name;
};
// The router's codes after "CSKM0=", compared as whole values.
constexpr SecurityCode kSecurityCodes[] = {
    {"0", kSecurityNone, "NONE"},
    {"1", kSecurityWep, "WEP"},
    {"2", kSecurityWpaPsk, "WPA-PSK"},
    {"3", kSecurityWpaPsk, "WPA-PSK"},
    {"4", kSecurityWpa2Psk, "WPA2-PSK"},
    {"8", kSecurityWpa2Psk, "WPA2-PSK"},
    {"5", kSecurityWpaMixed, "WPA-PSK / WPA2-PSK"},
};

constexpr std::size_t kMaskDigits = 15;
constexpr std::size_t kCommentLength = 15;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // not a digit: adds nothing, but still takes its place
}

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
    return FindNoCase(text, pattern) != std::string_view::npos;
}

}  // namespace

bool ParseSystemInfo(std::string_view reply, ChannelTable& channels) {
    channels.fill(0);
    std::string model, mask;
    // The model text only has to be present; its value is not used.
    if (!ExtractAfterAnchor(reply, "A-String", "D=", ";", model)) return false;
    if (!ExtractAfterAnchor(reply, "A-String", "C=", ";", mask)) return false;
    mask.resize(std::min(mask.size(), kMaskDigits));
    uint32_t value = 0;
    // Each digit shifts the value by four bits and only the last four digits survive, so "1207FF"
    // ends as 0x07FF. Bit 0 then becomes channels[0]: "7FF" yields twelve flags, the first eleven
    // 1 and the last 0, as far as the table has room.
    for (char c : mask) value = ((value << 4) | static_cast<uint32_t>(HexDigitValue(c))) & 0xFFFF;
    for (std::size_t i = 0; i < 4 * mask.size() && i < channels.size(); ++i)
        channels[i] = static_cast<uint8_t>((value >> i) & 1u);
    return true;
}

bool ParseWirelessStatus(std::string_view reply, WirelessStatus& status, int32_t& security) {
    std::string text;
    status.ssid.Clear();
    if (ExtractBetween(reply, "SSID=", "<BR>", text)) status.ssid = text;
    text.clear();
    ExtractBetween(reply, "Channel=", "<BR>", text);
    status.channel = text;

    std::string code;
    // A code that is not in the table is shown as it stands in securityName and leaves security as
    // the caller passed it, which then decides the key lookup below.
    const bool codeFound = ExtractAfterAnchor(reply, "CSKM0=", "'", "'", code);
    status.securityName = code;
    for (const auto& entry : kSecurityCodes) {
        if (entry.code == code) {
            security = entry.security;
            status.securityName = entry.name;
        }
    }

    // The label before the key depends on the mode. With WEP or WPA the result says whether a key
    // was found; otherwise status.key stays untouched and the result says whether the code was
    // found.
    std::string key;
    bool keyFound = false;
    if (security == kSecurityWep)
        keyFound = ExtractAfterAnchor(reply, "Key", "=", "<BR>", key);
    else if (security == kSecurityWpaPsk || security == kSecurityWpa2Psk ||
             security == kSecurityWpaMixed)
        keyFound = ExtractAfterAnchor(reply, "Prechare Key", "=", "<BR>", key);
    else
        return codeFound;
    status.key = key;
    return keyFound;
}

bool ParseWanLinkUp(std::string_view reply, uint8_t& linkUp) {
    linkUp = 0;
    // Link down is a valid verdict, so it returns true with linkUp at 0.
    if (ContainsNoCase(reply, ",0000")) return true;
    // Without its comment a page is not the status page (a login page, say): no verdict.
    std::string comment;
    if (!ExtractBetween(reply, "<!--", "-->", comment)) return false;
    linkUp = 1;
    return true;
}

bool ParseWanLinkState(std::string_view reply, uint8_t& linkUp, int32_t& detectedType) {
    // With the link down no type is detected: detectedType keeps the caller's value.
    if (ContainsNoCase(reply, ",0")) {
        linkUp = 0;
        return true;
    }
    linkUp = 1;
    std::string comment;
    const bool found = ExtractBetween(reply, "<!--", "-->", comment);
    // Only the first 15 characters are searched, so a "(1)" further on in the comment does not
    // count.
    comment.resize(std::min(comment.size(), kCommentLength));
    if (ContainsNoCase(comment, "(-1)"))
        detectedType = kWanNone;
    else if (ContainsNoCase(comment, "(1)"))
        detectedType = kWanDynamic;
    else if (ContainsNoCase(comment, "(2)"))
        detectedType = kWanPppoe;
    else
        detectedType = kWanNone;
    // linkUp is already 1 here even when no comment was found, so it holds only if the result is
    // true.
    return found;
}

bool ParseWanAddresses(std::string_view reply, WanAddresses& addresses) {
    addresses.valid = 0;
    std::string address, mask, gateway, list, dns1, dns2;
    ExtractBetween(reply, "IP Address=", "<BR>", address);
    ExtractBetween(reply, "Subnet Mask=", "<BR>", mask);
    ExtractBetween(reply, "Gateway=", "<BR>", gateway);
    const bool listFound = ExtractBetween(reply, "Domain Name Server=", "<BR>", list);
    if (listFound) {
        // The second server is the rest of the list after its first ", ".
        const auto comma = list.find(", ");
        // A list "a, b" splits into dns1 "a" and dns2 "b". A list without the separator must pass
        // inet_addr as a single address before it counts.
        if (gateway.find("0.0.0.0") != std::string::npos) {
            addresses.valid = 0;
        } else if (comma != std::string::npos) {
            addresses.valid = 1;
            dns1 = list.substr(0, comma);
        } else if (inet_addr(list.c_str()) != INADDR_NONE) {
            addresses.valid = 1;
            dns1 = list;
        }
        if (comma != std::string::npos) dns2 = list.substr(comma + 2);
    }
    addresses.address = address;
    addresses.mask = mask;
    addresses.gateway = gateway;
    addresses.dns1 = dns1;
    addresses.dns2 = dns2;
    // Tells only that the page had a server list; whether the addresses are usable is in
    // addresses.valid.
    return listFound;
}

bool ReadSystemInfo(const RouterAccess& router, ChannelTable& channels) {
    // Cleared here too, because a failed request never reaches the parser that would do it.
    channels.fill(0);
    std::string reply;
    return RouterGet(router, "/sysinfo.htm", reply) && ParseSystemInfo(reply, channels);
}

bool ReadWirelessStatus(const RouterAccess& router, WirelessStatus& status, int32_t& security) {
    std::string reply;
    // RouterGet can fill reply and still fail, for a status other than 200; clearing it keeps an
    // error page from being parsed.
    if (!RouterGet(router, "/zero.htm?rc=&rf=0010", reply)) reply.clear();
    return ParseWirelessStatus(reply, status, security);
}

bool ReadWanLinkUp(const RouterAccess& router, uint8_t& linkUp) {
    std::string reply;
    // When the request fails, linkUp keeps the value it came with.
    return RouterGet(router, "/zero.htm?rc=&rf=0004", reply) && ParseWanLinkUp(reply, linkUp);
}

bool ReadWanLinkState(const RouterAccess& router, uint8_t& linkUp, int32_t& detectedType,
                      int timeoutSeconds) {
    std::string reply;
    return RouterGet(router, "/zero.htm?rc=&rf=0004", reply, timeoutSeconds) &&
           ParseWanLinkState(reply, linkUp, detectedType);
}

std::vector<std::string> DnsServers(const WanAddresses& addresses) {
    std::vector<std::string> servers;
    // The first server stays first, and empty ones are left out, so the list has at most two
    // entries.
    for (const auto* server : {&addresses.dns1, &addresses.dns2})
        if (!server->empty()) servers.push_back(server->str());
    return servers;
}

bool ReadWanAddresses(const RouterAccess& router, WanAddresses& addresses, int timeoutSeconds) {
    std::string reply;
    if (!RouterGet(router, "/zero.htm?rc=&rf=0020", reply, timeoutSeconds)) reply.clear();
    return ParseWanAddresses(reply, addresses);
}

bool ResolveHost(const std::string& hostName, FixedText<17>& dottedQuad) {
    std::string address;
    const bool ok = ResolveHostName(hostName, address);
    // A failed lookup empties the result, so an earlier address cannot be taken for this host's.
    dottedQuad = ok ? address : std::string();
    return ok;
}

}  // namespace qarvel
