#pragma once
// The guided path's connectivity check: the PC's address, the router found, the PC's
// addressing fit to reach it (else the switch to automatic addressing, offered when a DHCP
// server answers), and the login with the stored or the typed password. What the face shows
// and asks comes back as the outcome and its text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pcnet/switch_to_dhcp.h"
#include "router/discovery.h"
#include "setup/pc_address.h"
#include "setup/router_search.h"

namespace qarvel {

struct WizardSettings;

// Texts of the check.
enum ConnectivityText : uint32_t {
    kConnectivityReady = 40004,
    kReadingPcAddress = 40005,
    kLookingForRouter = 40006,
    kLoggingIn = 40007,
    kLookingForDhcp = 40008,
    kOfferDhcp = 40009,
    kNoDhcpServer = 40010,
    kNoPcAddress = 40012,
    kRouterNotFound = 40013,
    kLoginRefused = 40014,
    kSwitchRefused = 40016,
    // Ours: why the switch to automatic addressing did not happen.
    kSwitchNoLease = 910070,
    kSwitchNoNetworkManager = 910071,
    kSwitchNotAuthorised = 910072,
    kSwitchProfileUnchangeable = 910073,
    kSwitchStopped = 910147,
    kSwitchNotPutBack = 910148,
    kSwitchNetworkManagerStopped = 910149,
    kNoNetworkPermission = 910020,
    kRouterWebBroken = 910046,  // ours: found, but its web server is silent, not HTTP or failing
};

// Tries of the PC's address before the check gives up.
inline constexpr int kPcAddressTries = 10;

struct ConnectivityHooks {
    // A step begins (the face shows it and pauses).
    std::function<void(uint32_t textId)> step;
    PcAddressReader readPcAddress;
    RouterSearchHooks search;
    // Whether a DHCP server answers on the adapter; false when the probe could not run.
    std::function<bool(uint8_t& answered, const std::string& adapter)> probeDhcp;
    // Switches the adapter to automatic addressing.
    std::function<SwitchResult(const std::string& adapter)> switchToDhcp;
};

// The PC's own: its adapters (kPcAddressTries), the network helper, the switch.
ConnectivityHooks PcConnectivity(std::function<void(uint32_t)> step);

enum class ConnectivityOutcome {
    Passed,       // logged in: on to the next page
    Stopped,      // the text says what failed; Next runs the check again
    OfferDhcp,    // a DHCP server answers: Next switches the PC to automatic addressing
    AskPassword,  // the router refused the login: the face asks for the password
};

struct ConnectivityResult {
    ConnectivityOutcome outcome = ConnectivityOutcome::Stopped;
    // The text the face shows now; 0: it keeps the last step's.
    uint32_t text = 0;
    // Why the router was not found or the login failed (setup/router_problem.h).
    RouterProblem problem = {};
    // What stands for the text's %1, %2, ... where it has them.
    std::vector<std::string> arguments = {};
};

// Whether a failed request shows a broken web interface (silence, a reply that is not HTTP, a
// server error, a refused connection) rather than a refused password.
bool WebInterfaceBroken(const RouterProblem& problem);

// typedPassword: what the user typed into the password field (empty the first time); tried
// when the stored login is refused. A web interface that does not work stops the check at its
// first failed request (kRouterWebBroken), so silence costs one request's time-out, not one
// per try.
ConnectivityResult CheckConnectivity(WizardSettings& settings, std::string_view typedPassword,
                                     const ConnectivityHooks& hooks);

// Addresses as a text says them ("a/n, b/n"; "-" for none).
std::string JoinedAddresses(const std::vector<std::string>& addresses);
// The text that says why the switch did not happen (anything but Switched).
uint32_t SwitchFailureText(SwitchResult result);
// The switch the check offered, then the new address read: Passed, or Stopped with the text
// of what failed.
ConnectivityResult SwitchToAutomaticAddressing(WizardSettings& settings,
                                               const ConnectivityHooks& hooks);

}  // namespace qarvel
