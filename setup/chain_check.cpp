/*
 * Checks the links in order and stops at the first one that keeps the next from being tested.
 * CheckChain runs CheckLinks, which reads the PC's address, leaves the router search and login to
 * CheckRouter, then reads the WAN addresses and pings the Internet. They all fill the same
 * ChainVerdict, and the settings carry the address and login from one step to the next.
 * ChainLoginMemory outlives a single check and shortens the following ones.
 */
#include "setup/chain_check.h"

#include "router/discovery.h"
#include "setup/router_search.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/wait.h"

namespace qarvel {
namespace {

constexpr uint32_t kFirstPauseMs = 300;
constexpr int kInternetPingTries = 3;

// Steps 3 to 5: the router found and logged in to; false ends the check.
bool CheckRouter(WizardSettings& settings, ChainLoginMemory& memory, const ChainHooks& hooks,
                 uint8_t dhcpEnabled, ChainVerdict& verdict) {
    switch (SearchRouter(settings, hooks.search)) {
        case RouterSearchResult::NotPermitted:
            verdict.message = verdict.routerTip = kChainNetworkNotPermitted;
            return false;
        case RouterSearchResult::NotFound:
            verdict.message = verdict.routerTip = kChainNoRouter;
            verdict.problem.failure = RouterFailure::NoAnswerToSearch;
            return false;
        case RouterSearchResult::Found:
            break;
    }
    const bool direct = ReachesRouterDirectly(settings, dhcpEnabled);
    const std::string url = settings.routerAddress.str();
    // Once both flags are set by an earlier check, the verification is skipped and with it the
    // password box. A PC that does not reach the router directly skips it too and is stopped
    // further down.
    if (direct && !(memory.httpAuth && memory.loginDone)) {
        if (!VerifyLogin(url, settings.routerPort, settings.loginUser.str(),
                         settings.loginPassword.str(), memory.httpAuth)) {
            std::string typed;
            if (!hooks.askPassword(typed)) {
                // No password to try: the login stays refused.
                verdict.message = verdict.routerTip = kChainLoginRefused;
                // Only what the router did says more: a page asking for the login does not.
                verdict.problem = WhyLastRequestFailed(settings.routerPort);
                if (verdict.problem.failure == RouterFailure::UnexpectedPage) verdict.problem = {};
                return false;
            }
            // The typed password is not verified here: it goes into the settings, and LoginRouter
            // below is the call that tries it.
            settings.routerNeedsAuth = memory.httpAuth;
            ApplyTypedPassword(settings, typed, memory.httpAuth);
        }
    }
    if (!direct) {
        verdict.pcOk = false;
        verdict.message = verdict.pcTip = kChainPcNotDirect;
        return false;
    }
    // loginDone follows the latest result, so a failed login clears it and the next check verifies
    // the password again.
    verdict.routerOk = memory.loginDone = LoginRouter(
        url, settings.routerPort, settings.loginUser.str(), settings.loginPassword.str());
    if (!verdict.routerOk) {
        verdict.message = verdict.routerTip = kChainLoginRefused;
        verdict.problem = WhyLastRequestFailed(settings.routerPort);
    }
    return verdict.routerOk;
}

}  // namespace

static ChainVerdict CheckLinks(WizardSettings& settings, ChainLoginMemory& memory,
                               const ChainHooks& hooks) {
    ChainVerdict verdict;
    WaitWithMessages(kFirstPauseMs);

    PcAddressReading pc;
    verdict.pcOk = hooks.readPcAddress(pc);
    verdict.dhcpEnabled = pc.dhcpEnabled;
    if (!verdict.pcOk) {
        verdict.message = verdict.pcTip = kChainNoPcAddress;
        return verdict;
    }
    // Has to come before CheckRouter, whose search and test for a direct way to the router work
    // from these settings.
    StorePcAddress(settings, pc);
    verdict.pcTip = kChainPcGood;

    if (!CheckRouter(settings, memory, hooks, pc.dhcpEnabled, verdict)) return verdict;

    verdict.wanRead = ReadWanAddresses(AccessOf(settings), verdict.wan);
    if (!verdict.wanRead) {
        verdict.message = verdict.routerTip = kChainWanUnreadable;
        return verdict;
    }
    // Without a valid WAN link no ping is sent and internetOk keeps its false, so a dead link and
    // three unanswered pings are reported the same way.
    if (verdict.wan.valid) verdict.internetOk = hooks.ping(kChainInternetAddress, kInternetPingTries);
    if (!verdict.internetOk) {
        verdict.message = verdict.routerTip = kChainWanDown;
        // The result is dropped on purpose of the verdict: an answer from this second address does
        // not change internetOk.
        hooks.ping(kOutsideAddress, 1);
    }
    // On failure the message set above gives way to kChainInternetSilent, and kChainWanDown
    // remains only as the router's tip.
    verdict.wanTip = verdict.internetOk ? kChainInternetAnswers : kChainInternetSilent;
    if (verdict.internetOk)
        verdict.routerTip = kChainAllGood;
    else
        verdict.message = kChainInternetSilent;
    return verdict;
}

ChainVerdict CheckChain(WizardSettings& settings, ChainLoginMemory& memory,
                        const ChainHooks& hooks) {
    // CheckLinks returns from several places, so the tips are settled here once for all of them.
    // With no PC address both tips become kChainNotChecked; after a refused login only wanTip
    // does.
    ChainVerdict verdict = CheckLinks(settings, memory, hooks);
    // A link the check never reached is not being checked any more.
    for (uint32_t* tip : {&verdict.routerTip, &verdict.wanTip})
        if (*tip == kChainRouterChecking || *tip == kChainWanChecking) *tip = kChainNotChecked;
    return verdict;
}

}  // namespace qarvel
