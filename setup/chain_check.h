#pragma once
// The advanced mode's check of the chain PC → router → Internet: the PC's address, the router
// found and logged in to, the router's WAN addresses, and a public address that answers. It
// reports which link broke and the texts that say so; the page shows them.

#include <cstdint>
#include <functional>
#include <string>

#include "router/status_readers.h"
#include "setup/pc_address.h"
#include "setup/router_search.h"
#include "setup/sequence_hooks.h"

namespace qarvel {

struct WizardSettings;

// Texts of the chain check: tooltips and messages.
enum ChainText : uint32_t {
    kChainPcGood = 160005,
    kChainNoPcAddress = 160006,
    kChainPcNotDirect = 160007,
    kChainRouterChecking = 160008,
    kChainAllGood = 160009,
    kChainNoRouter = 160010,
    kChainLoginRefused = 160011,
    kChainWanUnreadable = 160012,
    kChainWanDown = 160013,
    kChainInternetAnswers = 160014,
    kChainInternetSilent = 160015,
    kChainWanChecking = 160016,
    kChainNetworkNotPermitted = 910020,  // the system refuses the port or ICMP (ours)
    kChainNotChecked = 910022,           // a link after the one where the check stopped (ours)
};

// The public address whose answer proves the Internet (kOutsideAddress is pinged when it
// does not).
inline constexpr const char kChainInternetAddress[] = "168.95.1.1";

struct ChainHooks {
    // The PC's address, one try.
    PcAddressReader readPcAddress;
    // Up to tries ICMP echo requests; true when one is answered.
    std::function<bool(const std::string& address, int tries)> ping;
    // The router refused the stored login: the user's password, or false when they cancel.
    std::function<bool(std::string& typed)> askPassword;
    // The search for the router (setup/router_search.h).
    RouterSearchHooks search;
};

// Kept for one visit of the page: a router with HTTP authentication was logged in to, so the
// next checks log in with the stored credentials at once.
struct ChainLoginMemory {
    uint8_t httpAuth = 0;
    bool loginDone = false;
};

struct ChainVerdict {
    bool pcOk = false;
    uint8_t dhcpEnabled = 0;  // the PC took its address from DHCP
    bool routerOk = false;
    bool internetOk = false;
    // The last message; the status line shows it.
    uint32_t message = 0;
    // The three buttons' tooltips (0: empty). While the check runs the router and the
    // Internet say that they are being checked; a link the check did not reach says so.
    uint32_t pcTip = 0;
    uint32_t routerTip = kChainRouterChecking;
    uint32_t wanTip = kChainWanChecking;
    // Why the router was not found or the login failed (setup/router_problem.h).
    RouterProblem problem = {};
    // The router's WAN addresses as the check read them (its own address where its status
    // page tells it); wanRead: they were read.
    WanAddresses wan;
    bool wanRead = false;
};

// Runs the check; fills the settings' PC and router fields and, when the user types a
// password, the login. A cancelled password box ends it with the login refused.
ChainVerdict CheckChain(WizardSettings& settings, ChainLoginMemory& memory,
                        const ChainHooks& hooks);

}  // namespace qarvel
