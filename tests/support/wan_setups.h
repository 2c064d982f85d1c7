#pragma once
// One setup of each WAN type, as a user gives it, and what the router holds afterwards: the
// rows both faces run end to end in the lab (the wizard's pages and qarvel-cli setup).

#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qarvel::test {

// The new wireless network of a row that sets one: WPA2 with a pass phrase.
inline constexpr std::string_view kNewSsid = "Qarvel Home";
inline constexpr std::string_view kNewKey = "a pass phrase";

struct WanSetup {
    const char* name;
    const char* scenario;
    std::string_view type;  // the WAN-type row's name
    bool detected;          // the router finds the type: no choice by hand, no --wan
    bool newWireless;       // also a new wireless network (kNewSsid, WPA2, kNewKey)
    int ipMode;             // tunnels: 0 the address by the provider, 1 fixed; -1 elsewhere
    // The type's fields as typed, by key; a secret one goes through the secrets.
    std::vector<std::pair<std::string, std::string>> fields;
    // What storing the WAN settings sends: prim.htm read for its box where the type's request
    // carries it, then the request itself.
    std::vector<std::string> wanRequests;
    std::map<std::string, std::string> routerHolds;  // the router's state afterwards
};

std::span<const WanSetup> WanSetups();

// gtest names a row by its name, not by its bytes.
inline void PrintTo(const WanSetup& setup, std::ostream* out) {
    *out << setup.name;
}

}  // namespace qarvel::test
