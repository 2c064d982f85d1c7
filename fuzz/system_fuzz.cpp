// Feeds arbitrary bytes to what reads the system's answers: the resolver configuration, a DNS
// reply, the
// ICMP packets a ping receives (with and without their IP header), ip's listings and the
// kernel's list of file locks, and a second start's raise request. Nothing may crash; an
// answer counts as our reply only when it quotes our identifier and sequence.

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "fuzz/fuzz_require.h"
#include "pcnet/adapter_inventory.h"
#include "pcnet/icmp_pinger.h"
#include "pcnet/name_lookup.h"
#include "pcnet/switch_to_dhcp.h"
#include "platform/raise_channel.h"
#include "setup/setup_lock.h"

using namespace qarvel;
using qarvel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Only IPv4 servers come out, each a dotted quad.
    for (const auto& server :
         ParseResolvConf(std::string(reinterpret_cast<const char*>(data), size))) {
        in_addr address{};
        Require(inet_pton(AF_INET, server.c_str(), &address) == 1);
    }
    // A DNS reply's address is a dotted quad or nothing.
    std::string answered;
    if (FirstAddressOfReply(data, size, answered)) {
        in_addr address{};
        Require(inet_pton(AF_INET, answered.c_str(), &address) == 1);
    } else {
        Require(answered.empty());
    }

    // What ip lists about an interface, as the failed switch puts it back.
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    for (const auto& address : ParseIpAddresses(listing))
        Require(address.find('/') != std::string::npos && address.size() <= 18);
    for (const auto& route : ParseIpRoutes(listing))
        for (const auto& word : route) Require(!word.empty() && word[0] != '-');
    UnescapeTerse(listing);

    // A lock's holder is a process id the kernel can give, or none.
    for (const auto& [devMajor, devMinor, inode] : {std::tuple{8u, 1u, 1234ul}, std::tuple{0u, 0u, 0ul}}) {
        const pid_t holder = FindFlockHolder(listing, devMajor, devMinor, inode);
        Require(holder >= 0 && holder < (1 << 22));
    }

    // A second start's raise request: a token comes out only as one.
    const std::string token = RaiseChannel::TokenOfRequest(listing);
    Require(token.empty() || RaiseChannel::IsActivationToken(token));

    for (const bool raw : {false, true}) {
        const IcmpVerdict verdict = ClassifyIcmpPacket(data, size, raw, 0x1234, 7, 18);
        if (verdict == IcmpVerdict::Reply && !raw) Require(size == 8 + 18 && data[0] == 0);
    }
    return 0;
}
