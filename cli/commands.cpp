#include "cli/commands.h"

#include <array>
#include <cstdio>
#include <optional>

#include "cli/cli_texts.h"
#include "cli/human_report.h"
#include "cli/interruption.h"
#include "platform/keyring.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "router/validators.h"
#include "router/wait.h"
#include "setup/address_kind.h"
#include "setup/connectivity.h"
#include "setup/diagnosis.h"
#include "setup/setup_lock.h"
#include "setup/store_sequence.h"
#include "setup/wan_test.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {

// A settings record at its reset values, with the router's code page the options name.
WizardSettings FreshSettings(const CliOptions& options) {
    WizardSettings settings;
    ResetSettings(settings);
    settings.routerEncoding = options.routerEncoding;
    return settings;
}

namespace {

// Every failure the flow reports, by the text the wizard shows for it: the exit status, the
// name --json gives it, and the text a terminal gets.
struct FailureRow {
    uint32_t flowText;
    Exit exit;
    std::string_view name;
    uint32_t said;
};
constexpr FailureRow kFailures[] = {
    {qarvel::kNoPcAddress, Exit::RouterNotFound, "no-pc-address", kCliNoPcAddress},
    {qarvel::kRouterNotFound, Exit::RouterNotFound, "router-not-found", kCliRouterNotFound},
    {qarvel::kLoginRefused, Exit::LoginRefused, "login-refused", kCliLoginRefused},
    {qarvel::kNoDhcpServer, Exit::RouterNotFound, "no-dhcp-server", kCliNoDhcpServer},
    {qarvel::kOfferDhcp, Exit::RouterNotFound, "pc-cannot-reach-router", kCliOfferSwitch},
    {qarvel::kSwitchRefused, Exit::RouterNotFound, "switch-refused", kCliSwitchRefused},
    {qarvel::kSwitchNoLease, Exit::RouterNotFound, "switch-no-lease", kCliSwitchNoLease},
    {qarvel::kSwitchNoNetworkManager, Exit::RouterNotFound, "switch-no-networkmanager",
     kCliSwitchNoNetworkManager},
    {qarvel::kSwitchNotAuthorised, Exit::RouterNotFound, "switch-not-authorised",
     kCliSwitchNotAuthorised},
    {qarvel::kSwitchProfileUnchangeable, Exit::RouterNotFound, "switch-profile-unchangeable",
     kCliSwitchProfileUnchangeable},
    {qarvel::kSwitchNotPutBack, Exit::RouterNotFound, "switch-not-put-back", kCliSwitchNotPutBack},
    {qarvel::kSwitchNetworkManagerStopped, Exit::RouterNotFound, "switch-no-networkmanager",
     kCliSwitchNetworkManagerStopped},
    {qarvel::kNoNetworkPermission, Exit::NotPermitted, "network-not-permitted",
     qarvel::kNoNetworkPermission},
    {kCliDhcpProbeFailed, Exit::Internal, "dhcp-probe-failed", kCliDhcpProbeFailed},
    {kCliStatusUnreadable, Exit::RouterNotFound, "status-unreadable", kCliStatusUnreadable},
    {kStoreNoRouter, Exit::StoreFailed, "router-silent", kCliStoreNoRouter},
    {kStoreWriteFailed, Exit::StoreFailed, "settings-refused", kCliStoreRefused},
    {kStoreRebootRefused, Exit::StoreFailed, "restart-refused", kCliStoreNoRestart},
    {kStoreNotHeld, Exit::StoreFailed, "settings-not-taken", kStoreNotHeld},
    {kStoreNotConfirmed, Exit::StoreFailed, "not-confirmed", kStoreNotConfirmed},
    {qarvel::kRouterWebBroken, Exit::WebFailed, "web-interface-failed", qarvel::kRouterWebBroken},
    {kSetupBusy, Exit::Busy, "busy", kSetupBusy},
    {kLockUnavailable, Exit::Internal, "lock-unavailable", kLockUnavailable},
    {kLockNotOurs, Exit::Internal, "lock-path-taken", kLockNotOurs},
    {kTestNoRouter, Exit::InternetFailed, "router-silent", kTestNoRouter},
    {kTestLinkDown, Exit::InternetFailed, "wan-link-down", kTestLinkDown},
    {kTestNoAddresses, Exit::InternetFailed, "no-wan-addresses", kTestNoAddresses},
    {kTestGatewaySilent, Exit::InternetFailed, "gateway-silent", kTestGatewaySilent},
    {kTestDnsSilent, Exit::InternetFailed, "dns-silent", kTestDnsSilent},
};

}  // namespace

Outcome Done(Json data) {
    Outcome outcome;
    outcome.data = std::move(data);
    return outcome;
}

void TellAddressKind(Outcome& outcome, const std::string& wanAddress) {
    const AddressKind kind = KindOfWanAddress(wanAddress);
    if (!AddressKindText(kind)) {
        outcome.data["nat"] = nullptr;
        return;
    }
    outcome.data["nat"] = {{"address", wanAddress}, {"kind", std::string(AddressKindName(kind))}};
    outcome.natAddress = wanAddress;
}

Outcome Failed(uint32_t flowText, Json data, RouterProblem problem) {
    Outcome outcome;
    outcome.exit = Exit::Internal;
    outcome.failure = "internal-fault";
    outcome.message = kCliInternalFault;
    for (const FailureRow& row : kFailures) {
        if (row.flowText != flowText) continue;
        outcome.exit = row.exit;
        outcome.failure = row.name;
        outcome.message = row.said;
    }
    outcome.data = std::move(data);
    outcome.problem = problem;
    return outcome;
}

Json PcJson(const WizardSettings& settings, uint8_t dhcpEnabled) {
    return {{"adapter", settings.pcAdapterName.str()},
            {"address", FormatIpv4(settings.pcAddress)},
            {"gateway", FormatIpv4(settings.pcGateway)},
            {"dhcp", dhcpEnabled != 0}};
}

Json RouterJson(const WizardSettings& settings) {
    return {{"address", settings.routerAddress.str()}, {"web_port", settings.routerPort}};
}

void Step(const CommandContext& context, uint32_t text) {
    if (context.hooks.step) context.hooks.step(text);
}

// Before the password is asked again: the router refused the last one, and how many tries
// remain; nothing before the first question.
std::string RefusedNote(int asked) {
    return asked > 0 ? Say(kPasswordRefusedTriesLeft, std::to_string(kPasswordTries - asked))
                     : std::string();
}

namespace {

// The PC's addressing switched to automatic; nullopt when it was. A signal meanwhile only asks
// the switch to put back what it changed; the outcome then says whether it did.
std::optional<Outcome> Switch(WizardSettings& settings, const ConnectivityHooks& hooks, Json& data) {
    DeferInterruptions(true);
    const ConnectivityResult result = SwitchToAutomaticAddressing(settings, hooks);
    DeferInterruptions(false);
    const SwitchReport& report = LastSwitchReport();
    const int signal = StopRequested();
    if (result.outcome == ConnectivityOutcome::Passed && !signal) return std::nullopt;
    if (!report.addressesBefore.empty() || !report.addressesNow.empty())
        data["pc"]["addressing"] = {{"before", report.addressesBefore}, {"now", report.addressesNow}};
    Outcome failed = Failed(result.text, data);
    failed.arguments = result.arguments;
    if (signal) {
        failed.exit = static_cast<Exit>(128 + signal);
        failed.failure = "interrupted";
        failed.reason = result.text == kSwitchStopped ? "switch-put-back" : failed.failure;
        if (result.text == kSwitchStopped) failed.message = kCliSwitchStopped;
    }
    return failed;
}

// --remember: the password the router took as typed (its login form or its Basic
// authentication makes of it what it needs), into the user's keyring; said either way. Where
// the router took its stored login, nothing was typed to keep.
void RememberPassword(const WizardSettings& settings, const std::string& typed, Json& data) {
    if (typed.empty()) return;
    std::string why;
    if (StoreRouterPassword(settings.routerAddress.str(), typed, &why) == KeyringResult::Ok) {
        data["keyring"] = "remembered";
        std::fprintf(stderr, "qarvel-cli: %s\n", Say(kPasswordRemembered).c_str());
    } else {
        data["keyring"] = "not-remembered";
        std::fprintf(stderr, "qarvel-cli: %s\n", Say(kPasswordNotRemembered, why).c_str());
    }
}

}  // namespace

// The router found and logged in to, as the connectivity page does it: the stored login, then
// the router password of the secrets, then (--ask) what the user types. Fills data's "pc" and
// "router"; nullopt when logged in.
std::optional<Outcome> Connect(CommandContext& context, WizardSettings& settings, Json& data) {
    ConnectivityHooks hooks = PcConnectivity(context.hooks.step);
    // The reading of the PC's address, kept for the report.
    uint8_t dhcpEnabled = 0;
    hooks.readPcAddress = [&dhcpEnabled](PcAddressReading& pc) {
        const bool read = ReadPcAddress(pc, kPcAddressTries);
        dhcpEnabled = pc.dhcpEnabled;
        return read;
    };
    std::string typed = context.secrets.routerPassword.value_or("");
    bool switched = false;
    // Without a password given, the one the user's keyring keeps for the router found.
    bool keyringAsked = context.secrets.routerPassword.has_value(), fromKeyring = false;
    for (int asked = 0;;) {
        ConnectivityResult result = CheckConnectivity(settings, typed, hooks);
        if (settings.pcAdapterName.size()) data["pc"] = PcJson(settings, dhcpEnabled);
        if (settings.routerAddress.size()) data["router"] = RouterJson(settings);
        switch (result.outcome) {
            case ConnectivityOutcome::Passed:
                if (fromKeyring) data["keyring"] = "used";
                if (context.options.remember && !fromKeyring) RememberPassword(settings, typed, data);
                return std::nullopt;
            case ConnectivityOutcome::OfferDhcp:
                if (!context.options.switchAddressing || switched) return Failed(kOfferDhcp, data);
                switched = true;
                if (auto failed = Switch(settings, hooks, data)) return failed;
                continue;
            case ConnectivityOutcome::AskPassword:
                if (!keyringAsked && settings.routerAddress.size()) {
                    keyringAsked = true;
                    fromKeyring = LookUpRouterPassword(settings.routerAddress.str(), typed) == KeyringResult::Ok;
                    if (fromKeyring) continue;
                }
                fromKeyring = false;
                if (context.options.ask && asked < kPasswordTries &&
                    context.ask(kAskRouterPassword, RefusedNote(asked), typed)) {
                    ++asked;
                    continue;
                }
                if (asked > 0) {
                    // The advice to use --ask was followed: the passwords typed were wrong.
                    Outcome refused = Failed(qarvel::kLoginRefused, data, result.problem);
                    refused.message = kLoginRefusedTyped;
                    return refused;
                }
                return Failed(qarvel::kLoginRefused, data, result.problem);
            case ConnectivityOutcome::Stopped:
                return Failed(result.text ? result.text : kCliDhcpProbeFailed, data,
                              result.problem);
        }
    }
}

// A text of the router's, null when it gave none.
Json TextOrNull(std::string_view text) {
    return text.empty() ? Json(nullptr) : Json(std::string(text));
}

std::string ChannelOf(std::string_view channel) {
    return IsAutomaticChannel(channel) ? "auto" : std::string(channel);
}

Json SecurityJson(int32_t code) {
    const SecurityEntry* mode = SecurityModeOf(code);
    return mode ? Json(std::string(mode->name)) : Json(nullptr);
}

Outcome Refused(std::vector<Refusal> refusals) {
    Outcome outcome;
    outcome.exit = Exit::BadInput;
    outcome.failure = "bad-input";
    outcome.refusals = std::move(refusals);
    return outcome;
}

void TellOtherRouter(Outcome& outcome, const OtherRouter& other) {
    outcome.data["router"] = {
        {"address", other.address},
        {"make", "other"},
        {"answers_ping", other.answersPing},
        {"web_interface", other.webInterface},
        {"upnp", other.upnp ? Json{{"status", TextOrNull(other.wan.status)},
                                   {"external_address", TextOrNull(other.wan.externalAddress)}}
                            : Json(nullptr)}};
    outcome.otherRouter = other.address;
}

Outcome RunCommand(CommandContext& context) {
    const std::string& command = context.options.command;
    if (command == "find") return RunFind(context);
    if (command == "status") return RunStatus(context);
    if (command == "setup") return RunSetup(context);
    if (command == "monitor") return RunMonitor(context);
    if (command == "history") return RunHistory(context);
    return RunDiagnose(context);
}

}  // namespace qarvel::cli
