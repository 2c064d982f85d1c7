/*
 * Tests the connection from the inside outwards, returning at the first stage that fails, so the
 * text returned names the nearest broken part. The gateway and DNS addresses pinged at the end
 * come from the router's own status page.
 */
#include "setup/wan_test.h"

#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wait.h"

namespace qarvel {
namespace {

constexpr int kPingTries = 4;
constexpr int kOutsidePingTries = 2;

// Reads until the router reports a gateway and DNS servers; false when the page cannot be
// read or the addresses are still missing after the last read.
bool ReadAddresses(const RouterAccess& access, WanAddresses& addresses) {
    // With 20 reads and 500 ms between them, the pauses add up to 9.5 seconds at most; a page that
    // cannot be read ends the loop at once.
    for (int read = 1; read <= kAddressReads; ++read) {
        if (!ReadWanAddresses(access, addresses)) return false;
        if (addresses.valid) return true;
        if (read < kAddressReads) WaitWithMessages(kAddressReadPauseMs);
    }
    return false;
}

}  // namespace

uint32_t RunWanTest(const WizardSettings& settings, const SequenceHooks& hooks,
                    std::string* wanAddress) {
    hooks.step(kTestPingingRouter);
    if (!hooks.ping(settings.routerAddress.str(), kPingTries)) return kTestNoRouter;

    const RouterAccess access = AccessOf(settings);
    hooks.step(kTestReadingLink);
    uint8_t linkUp = 0;
    // A status page that cannot be read counts as a link that is down.
    if (!ReadWanLinkUp(access, linkUp) || !linkUp) return kTestLinkDown;

    hooks.step(kTestPingingOutside);
    // The answer is not looked at, so a silent outside address does not fail the test.
    hooks.ping(kOutsideAddress, kOutsidePingTries);

    hooks.step(kTestReadingAddresses);
    WanAddresses addresses;
    if (!ReadAddresses(access, addresses)) return kTestNoAddresses;
    if (wanAddress) *wanAddress = addresses.address.str();

    hooks.step(kTestPingingGateway);
    if (!hooks.ping(addresses.gateway.str(), kPingTries)) return kTestGatewaySilent;

    hooks.step(kTestPingingDns);
    // One answering DNS server is enough; the second is pinged only when the first stays silent.
    if (hooks.ping(addresses.dns1.str(), kPingTries) ||
        hooks.ping(addresses.dns2.str(), kPingTries))
        return kSequencePassed;
    return kTestDnsSilent;
}

}  // namespace qarvel
