#pragma once
// What the router's own Internet (WAN) address says about the way to the Internet: a public
// address, or one that means a second translation of addresses in front of the router (a
// private address: double NAT; the providers' shared range: carrier-grade NAT), or none from
// the provider at all (link-local).

#include <cstdint>
#include <string_view>

namespace qarvel {

enum class AddressKind { Unknown, Public, Private, Shared, LinkLocal };

// 10/8, 172.16/12, 192.168/16: Private; 100.64/10: Shared; 169.254/16: LinkLocal; another
// dotted quad: Public; anything else (empty, 0.0.0.0): Unknown.
AddressKind KindOfWanAddress(std::string_view dottedQuad);
// The fixed English name ("private", "shared", "link-local"; "public", "unknown").
std::string_view AddressKindName(AddressKind kind);
// The sentence that tells the user what it means (%1: the address); 0 when nothing needs saying.
uint32_t AddressKindText(AddressKind kind);

}  // namespace qarvel
