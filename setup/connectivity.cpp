/*
 * Runs the guided check up to its first final outcome: the PC's address, the router search, the
 * test for a direct way to the router, then the login. The steps share the settings, where each
 * finds what the earlier ones stored, and reach the PC through ConnectivityHooks.
 * CheckConnectivity never switches the addressing itself: after OfferDhcp the caller has to call
 * SwitchToAutomaticAddressing. That reads only the new address, so the router and the login need
 * another CheckConnectivity.
 */
#include "setup/connectivity.h"

#include "pcnet/net_probe.h"
#include "pcnet/switch_to_dhcp.h"
#include "router/discovery.h"
#include "router/settings.h"

namespace qarvel {
namespace {

// The step hook may be left empty. readPcAddress, probeDhcp and switchToDhcp are called without
// such a test and have to be set.
void Step(const ConnectivityHooks& hooks, uint32_t text) {
    if (hooks.step) hooks.step(text);
}

// When the read fails, the settings and dhcpEnabled keep their former values.
bool ReadAndStorePcAddress(WizardSettings& settings, const ConnectivityHooks& hooks,
                           uint8_t& dhcpEnabled) {
    PcAddressReading pc;
    if (!hooks.readPcAddress(pc)) return false;
    dhcpEnabled = pc.dhcpEnabled;
    StorePcAddress(settings, pc);
    return true;
}

// The stored login, then the typed password; Passed or AskPassword.
ConnectivityResult LogIn(WizardSettings& settings, std::string_view typedPassword,
                         const ConnectivityHooks& hooks) {
    const std::string url = settings.routerAddress.str();
    // A web interface that does not work ends the login at its first failed request.
    RouterProblem why;
    // Has to be called right after the failed request, before another one replaces the reason. It
    // also fills why, which the Stopped results below hand on.
    const auto broken = [&] {
        why = WhyLastRequestFailed(settings.routerPort);
        return WebInterfaceBroken(why);
    };
    uint8_t needsAuth = 0;
    // A failure that broken() does not count is not final: PresetCredentials is given needsAuth
    // and the login still goes ahead.
    if (!CheckRouterPage(url, settings.routerPort, needsAuth)) {
        if (broken()) return {ConnectivityOutcome::Stopped, kRouterWebBroken, why};
        PresetCredentials(settings, needsAuth);
    }
    Step(hooks, kLoggingIn);
    // Reads the user and password from the settings at each call, so the second try uses what
    // ApplyTypedPassword has put there.
    const auto login = [&] {
        return LoginRouter(url, settings.routerPort, settings.loginUser.str(),
                           settings.loginPassword.str());
    };
    if (login()) return {ConnectivityOutcome::Passed, 0};
    if (broken()) return {ConnectivityOutcome::Stopped, kRouterWebBroken, why};
    // Refused: whatever the field holds (nothing, the first time), then ask.
    ApplyTypedPassword(settings, typedPassword, needsAuth);
    if (login()) return {ConnectivityOutcome::Passed, 0};
    return {ConnectivityOutcome::AskPassword, kLoginRefused, WhyLastRequestFailed(settings.routerPort)};
}

}  // namespace

bool WebInterfaceBroken(const RouterProblem& problem) {
    switch (problem.failure) {
        case RouterFailure::WebPortRefused:
        case RouterFailure::NoAnswer:
        case RouterFailure::NotHttp: return true;
        // A status of 503 counts as broken and 404 does not, so after a 404 the login goes on to
        // the typed password.
        case RouterFailure::HttpStatus: return problem.status >= 500;
        default: return false;
    }
}

ConnectivityHooks PcConnectivity(std::function<void(uint32_t)> step) {
    // Designated initializers have to follow the order in which ConnectivityHooks declares its
    // members.
    return {.step = std::move(step),
            .readPcAddress = [](PcAddressReading& pc) { return ReadPcAddress(pc, kPcAddressTries); },
            .search = PcRouterSearch(),
            .probeDhcp = [](uint8_t& answered, const std::string& adapter) {
                return ProbeDhcpServer(answered, adapter);
            },
            .switchToDhcp = SwitchPcToDhcp};
}

ConnectivityResult CheckConnectivity(WizardSettings& settings, std::string_view typedPassword,
                                     const ConnectivityHooks& hooks) {
    uint8_t dhcpEnabled = 0;
    Step(hooks, kReadingPcAddress);
    if (!ReadAndStorePcAddress(settings, hooks, dhcpEnabled))
        return {ConnectivityOutcome::Stopped, kNoPcAddress};

    // The step is passed as a callback, which leaves it to SearchRouter when kLookingForRouter is
    // shown.
    switch (SearchRouter(settings, hooks.search, [&] { Step(hooks, kLookingForRouter); })) {
        case RouterSearchResult::NotPermitted:
            return {ConnectivityOutcome::Stopped, kNoNetworkPermission};
        case RouterSearchResult::NotFound:
            return {ConnectivityOutcome::Stopped, kRouterNotFound,
                    {.failure = RouterFailure::NoAnswerToSearch}};
        case RouterSearchResult::Found:
            break;
    }

    // Only a PC that fails this test is probed; the others go straight to the login. The switch is
    // offered only when a server has answered, because automatic addressing needs one to hand out
    // an address.
    if (!ReachesRouterDirectly(settings, dhcpEnabled)) {
        Step(hooks, kLookingForDhcp);
        uint8_t answered = 0;
        if (!hooks.probeDhcp(answered, settings.pcAdapterName.str()))
            return {ConnectivityOutcome::Stopped, 0};  // the probe's step stays
        if (!answered) return {ConnectivityOutcome::Stopped, kNoDhcpServer};
        // The offer is the page's to make (Next switches), not a step: a face that offers it
        // otherwise (qarvel-cli's option) says it in its own words.
        return {ConnectivityOutcome::OfferDhcp, kOfferDhcp};
    }
    return LogIn(settings, typedPassword, hooks);
}

std::string JoinedAddresses(const std::vector<std::string>& addresses) {
    std::string joined;
    // joined is still empty at the first item, so the text does not begin with a separator.
    for (const std::string& address : addresses) joined += (joined.empty() ? "" : ", ") + address;
    return joined.empty() ? std::string("-") : joined;
}

uint32_t SwitchFailureText(SwitchResult result) {
    constexpr std::pair<SwitchResult, uint32_t> kTexts[] = {
        {SwitchResult::NoLease, kSwitchNoLease},
        {SwitchResult::NetworkManagerNotRunning, kSwitchNoNetworkManager},
        {SwitchResult::NotAuthorised, kSwitchNotAuthorised},
        {SwitchResult::ProfileUnchangeable, kSwitchProfileUnchangeable},
        {SwitchResult::Stopped, kSwitchStopped},
        {SwitchResult::NotPutBack, kSwitchNotPutBack},
        {SwitchResult::NetworkManagerStopped, kSwitchNetworkManagerStopped},
    };
    // A result without a row gives kSwitchRefused. That includes Switched, so callers have to rule
    // out success first, and a new SwitchResult needs a row to get a text of its own.
    for (const auto& [failure, text] : kTexts)
        if (failure == result) return text;
    return kSwitchRefused;
}

ConnectivityResult SwitchToAutomaticAddressing(WizardSettings& settings,
                                               const ConnectivityHooks& hooks) {
    if (const SwitchResult result = hooks.switchToDhcp(settings.pcAdapterName.str());
        result != SwitchResult::Switched) {
        ConnectivityResult stopped{ConnectivityOutcome::Stopped, SwitchFailureText(result)};
        if (result == SwitchResult::NotPutBack) {
            // Read at once, while the failed switch is still the last one reported. The addresses
            // before it become %1 and the present ones %2.
            const SwitchReport& report = LastSwitchReport();
            stopped.arguments = {JoinedAddresses(report.addressesBefore),
                                 JoinedAddresses(report.addressesNow)};
        }
        return stopped;
    }
    // The address stored before the switch no longer holds, so it is read again. If that read
    // fails the outcome is Stopped although the switch itself succeeded.
    uint8_t dhcpEnabled = 0;
    if (!ReadAndStorePcAddress(settings, hooks, dhcpEnabled))
        return {ConnectivityOutcome::Stopped, kNoPcAddress};
    return {ConnectivityOutcome::Passed, 0};
}

}  // namespace qarvel
