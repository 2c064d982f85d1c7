// Feeds arbitrary replies to every extraction that reads a router page: the status readers
// and the DF00 probe. Nothing may crash, and every output must stay within its field.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wan_writer.h"

using namespace qarvel;
using qarvel::fuzz::Require;

namespace {

// The longest text that passes is Width - 1 characters: with a Width of 16, a size of 15 is
// accepted and 16 is not.
template <std::size_t Width>
void RequireFits(const FixedText<Width>& text) {
    Require(text.size() < Width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);

    ChannelTable channels;
    ParseSystemInfo(reply, channels);
    // Each entry has to stay a 0 or 1 flag, also for a reply in which nothing was recognised.
    for (uint8_t entry : channels) Require(entry <= 1);

    WirelessStatus wireless;
    int32_t security = kSecurityNone;
    ParseWirelessStatus(reply, wireless, security);
    RequireFits(wireless.ssid);
    RequireFits(wireless.channel);
    RequireFits(wireless.securityName);
    RequireFits(wireless.key);
    Require(security == kSecurityNone || security == kSecurityWep || security == kSecurityWpaPsk ||
            security == kSecurityWpa2Psk || security == kSecurityWpaMixed);

    // Starts outside the allowed 0 and 1, so a parser that returns without writing its output
    // fails the check below.
    uint8_t linkUp = 2;
    ParseWanLinkUp(reply, linkUp);
    Require(linkUp <= 1);
    int32_t detected = -5;
    // Set back to 2, as the call before left 0 or 1 here, which would hide a missing write.
    linkUp = 2;
    ParseWanLinkState(reply, linkUp, detected);
    Require(linkUp <= 1);
    // The detected type is judged only with the link up; with linkUp 0 it may still hold the -5.
    Require(linkUp == 0 || detected == kWanNone || detected == kWanDynamic ||
            detected == kWanPppoe);

    WanAddresses addresses;
    ParseWanAddresses(reply, addresses);
    Require(addresses.valid <= 1);
    RequireFits(addresses.gateway);
    RequireFits(addresses.dns1);
    RequireFits(addresses.dns2);

    const Df00Flag flag = ReadDf00Flag(reply);
    // A box cannot be checked without being found; absent, found and unchecked, and found and
    // checked are the states let through.
    Require(flag.found || !flag.checked);
    return 0;
}
