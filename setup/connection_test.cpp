/*
 * Reads the router's WAN addresses until they are valid, then labels, pings and judges the
 * gateway, the DNS servers and the web host in that order. Only the reading of the addresses can
 * end the test early; a target that does not answer is reported and the next one is still tried.
 */
#include "setup/connection_test.h"

#include "setup/chain_check.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wait.h"

namespace qarvel {
namespace {

constexpr int kPingTries = 2;
constexpr uint32_t kStepPauseMs = 200;
// Reads after which the link is nudged with a ping to the outside.
constexpr int kWakeReads = 2;

void Verdict(const ReportHooks& hooks, bool reachable) {
    hooks.append(reachable ? kReportReachable : kReportUnreachable,
                 reachable ? ReportTone::Good : ReportTone::Bad);
}

}  // namespace

void RunConnectionTest(const WizardSettings& settings, const std::string& webHost,
                       const ReportHooks& hooks) {
    const RouterAccess access = AccessOf(settings);
    WanAddresses addresses;
    // With kReportAddressReads at 6, invalid reads 1 and 2 are each followed by a ping to the
    // outside, 3 to 5 lead straight to the next read, and the sixth reports kReportWanDown.
    for (int read = 1;; ++read) {
        if (!ReadWanAddresses(access, addresses)) {
            hooks.append(kReportUnreadable, ReportTone::Bad);
            return;
        }
        if (addresses.valid) break;
        if (read == kReportAddressReads) {
            hooks.append(kReportWanDown, ReportTone::Bad);
            return;
        }
        if (read <= kWakeReads) hooks.ping(kOutsideAddress, 1);
    }

    hooks.append(kReportGateway, ReportTone::Label);
    Verdict(hooks, hooks.ping(addresses.gateway.str(), kPingTries));
    WaitWithMessages(kStepPauseMs);

    hooks.append(kReportDns, ReportTone::Label);
    // One answering server is enough, and dns2 is pinged only when dns1 stays silent.
    Verdict(hooks, hooks.ping(addresses.dns1.str(), kPingTries) ||
                       hooks.ping(addresses.dns2.str(), kPingTries));
    WaitWithMessages(kStepPauseMs);

    hooks.append(kReportWebHost, ReportTone::Label);
    FixedText<17> hostAddress;
    // A name that does not resolve counts as unreachable and is not pinged.
    Verdict(hooks, ResolveHost(webHost, hostAddress) && hooks.ping(hostAddress.str(), kPingTries));
}

}  // namespace qarvel
