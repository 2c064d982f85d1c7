#include "cli/commands.h"

#include <array>
#include <cstdio>
#include <optional>

#include "cli/cli_texts.h"
#include "cli/human_report.h"
#include "cli/interruption.h"
#include "cli/setup_input.h"
#include "pcnet/ras_entry_list.h"
#include "platform/keyring.h"
#include "platform/language_module.h"
#include "router/defaults.h"
#include "router/discovery.h"
#include "router/outside_text.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/validators.h"
#include "router/wait.h"
#include "setup/address_kind.h"
#include "setup/chain_check.h"
#include "setup/connection_test.h"
#include "setup/connectivity.h"
#include "setup/diagnosis.h"
#include "setup/pc_address.h"
#include "setup/router_search.h"
#include "setup/setup_lock.h"
#include "setup/store_sequence.h"
#include "setup/wan_detection.h"
#include "setup/wan_test.h"
#include "setup/wan_types.h"
#include "setup/wifi_code.h"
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

namespace {

// The document's "nat": the router's WAN address and its kind where that means a second
// translation of addresses, else null; and the address for the sentence a person reads.
void TellAddressKind(Outcome& outcome, const std::string& wanAddress) {
    const AddressKind kind = KindOfWanAddress(wanAddress);
    if (!AddressKindText(kind)) {
        outcome.data["nat"] = nullptr;
        return;
    }
    outcome.data["nat"] = {{"address", wanAddress}, {"kind", std::string(AddressKindName(kind))}};
    outcome.natAddress = wanAddress;
}

}  // namespace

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

namespace {

std::string_view LoginStyleName(LoginStyle style) {
    switch (style) {
        case LoginStyle::Open:
            return "none";
        case LoginStyle::HttpAuth:
            return "http-auth";
        case LoginStyle::LoginPage:
            return "login-page";
        case LoginStyle::Unknown:
            break;
    }
    return "unknown";
}

// A text of the router's, null when it gave none.
Json TextOrNull(std::string_view text) {
    return text.empty() ? Json(nullptr) : Json(std::string(text));
}

// The DNS servers the router has, none, one or two.
Json DnsJson(const WanAddresses& addresses) {
    return DnsServers(addresses);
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

constexpr int kPasswordTries = 3;

// Before the password is asked again: the router refused the last one, and how many tries
// remain; nothing before the first question.
std::string RefusedNote(int asked) {
    return asked > 0 ? Say(kPasswordRefusedTriesLeft, std::to_string(kPasswordTries - asked))
                     : std::string();
}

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

}  // namespace

// The router found and logged in to, as the connectivity page does it: the stored login, then
// the router password of the secrets, then (--ask) what the user types. Fills data's "pc" and
// "router"; nullopt when logged in.
namespace {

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

namespace {

// Asks for a secret the command needs and was not given, when --ask allows it.
void AskIfMissing(CommandContext& context, std::optional<std::string>& secret, uint32_t prompt) {
    std::string answer;
    if (!secret && context.options.ask && context.ask(prompt, {}, answer)) secret = answer;
}

bool HasSecretField(const WanTypeRow& type) {
    for (const WanField& field : type.fields)
        if (field.secret) return true;
    return false;
}

Json WanJson(const WanTypeRow& type, const WizardSettings& settings) {
    Json fields = Json::object();
    for (const WanField& field : type.fields)
        if (!field.secret) fields[std::string(field.key)] = field.get(settings);
    Json wan = {{"type", std::string(type.name)}};
    if (type.ipMode) wan["ip_mode"] = AddressFromProvider(type, settings) ? "dynamic" : "static";
    wan["fields"] = std::move(fields);
    return wan;
}

std::string ChannelOf(std::string_view channel) {
    return IsAutomaticChannel(channel) ? "auto" : std::string(channel);
}

Json SecurityJson(int32_t code) {
    const SecurityEntry* mode = SecurityModeOf(code);
    return mode ? Json(std::string(mode->name)) : Json(nullptr);
}

Json WirelessJson(const WizardSettings& settings) {
    const WirelessSettings& wireless = settings.wireless;
    return {{"stored", true},
            {"ssid", DecodeRouterText(wireless.ssid.view(), RouterEncodingOf(settings))},
            {"channel", ChannelOf(wireless.channel.view())},
            {"security", SecurityJson(wireless.security)}};
}

// Every field the read-back compared; a secret's values only with --show-secrets.
Json ReadBackJson(const ReadBack& readBack, bool showSecrets, std::string_view encoding) {
    Json fields = Json::array();
    for (const FieldReading& field : readBack.fields) {
        const bool hidden = field.secret && !showSecrets;
        const auto shown = [&](const std::string& value) { return DecodeRouterText(value, encoding); };
        Json entry = {{"field", field.field},
                      {"written", hidden ? Json(nullptr) : Json(shown(field.written))},
                      {"read", hidden || !field.read ? Json(nullptr) : Json(shown(*field.read))},
                      {"verdict", !field.Checked()  ? "not-checked"
                                  : field.Differs() ? "differs"
                                                    : "same"}};
        if (field.secret) entry["secret"] = true;
        fields.push_back(std::move(entry));
    }
    return fields;
}

// What stands for the difference text's %1 to %3: a secret's values are never shown.
std::vector<std::string> DifferenceArguments(const FieldReading& field, std::string_view encoding) {
    return {LoadText(field.label), DecodeRouterText(field.Shown(field.written), encoding),
            DecodeRouterText(field.Shown(field.read.value_or("")), encoding)};
}

}  // namespace

Outcome Refused(std::vector<Refusal> refusals) {
    Outcome outcome;
    outcome.exit = Exit::BadInput;
    outcome.failure = "bad-input";
    outcome.refusals = std::move(refusals);
    return outcome;
}

Outcome RunFind(CommandContext& context) {
    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    Step(context, qarvel::kReadingPcAddress);
    PcAddressReading pc;
    if (!ReadPcAddress(pc, kPcAddressTries)) return Failed(qarvel::kNoPcAddress);
    StorePcAddress(settings, pc);
    data["pc"] = PcJson(settings, pc.dhcpEnabled);

    switch (SearchRouter(settings, PcRouterSearch(), [&] { Step(context, kLookingForRouter); })) {
        case RouterSearchResult::NotPermitted:
            return Failed(kNoNetworkPermission, data);
        case RouterSearchResult::NotFound:
            return Failed(qarvel::kRouterNotFound, data,
                          {.failure = RouterFailure::NoAnswerToSearch});
        case RouterSearchResult::Found:
            break;
    }
    const bool direct = ReachesRouterDirectly(settings, pc.dhcpEnabled);
    data["pc"]["reaches_router_directly"] = direct;
    Json router = RouterJson(settings);
    // A router the PC cannot reach directly is not asked: its answer would not come.
    const LoginStyle style = direct
                                 ? AskLoginStyle(settings.routerAddress.str(), settings.routerPort)
                                 : LoginStyle::Unknown;
    router["login"] = std::string(LoginStyleName(style));
    data["router"] = std::move(router);
    return Done(std::move(data));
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

Outcome RunStatus(CommandContext& context) {
    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    if (auto failed = Connect(context, settings, data)) {
        // No router of this model: one of another make at the gateway says what it can.
        if (failed->failure != "router-not-found") return *failed;
        const OtherRouter other =
            ReadOtherRouter(settings, PcDiagnosis(context.hooks.step, context.hooks.ping));
        if (!other.present) return *failed;
        failed->failure = "router-of-another-make";
        const CauseRow& cause = CauseRowOf(Cause::OtherMake);
        failed->message = cause.text;
        failed->advice = cause.fix;
        failed->arguments = {other.address};
        failed->problem = {};
        TellOtherRouter(*failed, other);
        if (other.upnp) {
            const Json link = other.wan.status.empty() ? Json(nullptr)
                                                       : Json(other.wan.Connected() ? "up" : "down");
            failed->data["wan"] = {{"link", link}, {"address", TextOrNull(other.wan.externalAddress)}};
            TellAddressKind(*failed, other.wan.externalAddress);
        }
        return *failed;
    }

    Step(context, kReadingStatus);
    const RouterAccess access = AccessOf(settings);
    uint8_t linkUp = 0;
    int32_t detected = kWanNone;
    if (!ReadWanLinkState(access, linkUp, detected)) return Failed(kCliStatusUnreadable, data);
    const WanTypeRow* type = linkUp ? WanTypeOf(detected) : nullptr;
    Json wan = {{"link", linkUp ? "up" : "down"},
                {"type", type ? Json(std::string(type->name)) : Json(nullptr)}};
    WanAddresses addresses;
    if (ReadWanAddresses(access, addresses) && linkUp) {
        wan["address"] = TextOrNull(addresses.address.view());
        wan["mask"] = TextOrNull(addresses.mask.view());
        wan["gateway"] = TextOrNull(addresses.gateway.view());
        wan["dns"] = DnsJson(addresses);
    } else {
        for (const char* name : {"address", "mask", "gateway"}) wan[name] = nullptr;
        wan["dns"] = Json::array();
    }
    data["wan"] = std::move(wan);

    WirelessStatus status;
    int32_t security = -1;
    std::string code;
    if (ReadWirelessStatus(access, status, security)) {
        const std::string_view encoding = RouterEncodingOf(settings);
        Json wireless = {{"ssid", DecodeRouterText(status.ssid.view(), encoding)},
                         {"channel", ChannelOf(status.channel.view())},
                         {"security", SecurityJson(security)}};
        if (context.options.showSecrets)
            wireless["key"] = DecodeRouterText(status.key.view(), encoding);
        data["wireless"] = std::move(wireless);
        if (context.options.qr && !context.options.json) {
            WirelessSettings joined;
            joined.ssid = status.ssid.view();
            joined.security = security;
            joined.key = status.key.view();
            code = QrCodeForTerminal(MakeQrCode(WifiJoinText(joined)));
        }
    } else {
        data["wireless"] = nullptr;
    }
    Outcome outcome = Done(std::move(data));
    TellAddressKind(outcome, linkUp ? addresses.address.str() : std::string());
    outcome.terminalCode = std::move(code);
    return outcome;
}

namespace {

// The lock of the router's setup; the outcome when another setup holds it or it cannot be had.
std::optional<Outcome> TakeSetupLock(SetupLock& lock, const WizardSettings& settings,
                                     const Json& data) {
    LockHolder holder;
    std::string why;
    switch (lock.Take(settings.routerAddress.str(), holder, why)) {
        case SetupLock::Result::Taken:
            return std::nullopt;
        case SetupLock::Result::Busy: {
            Outcome busy = Failed(kSetupBusy, data);
            busy.arguments = {holder.program.empty() ? "?" : holder.program,
                              std::to_string(holder.pid), holder.user.empty() ? "?" : holder.user};
            const auto known = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
            busy.data["holder"] = {{"program", known(holder.program)},
                                   {"pid", holder.pid ? Json(holder.pid) : Json(nullptr)},
                                   {"user", known(holder.user)}};
            return busy;
        }
        case SetupLock::Result::NotOurs: {
            Outcome taken = Failed(kLockNotOurs, data);
            taken.arguments = {lock.BlockedPath(), lock.BlockedOwner()};
            taken.data["lock"] = {{"path", lock.BlockedPath()}, {"owner", lock.BlockedOwner()}};
            return taken;
        }
        case SetupLock::Result::Unavailable:
            break;
    }
    Outcome failed = Failed(kLockUnavailable, data);
    failed.arguments = {why};
    return failed;
}

// A store that did not pass: what was not applied, what the router holds otherwise, or why it
// could not be confirmed.
Outcome StoreFailed(uint32_t stored, ReadBack readBack, const Json& data,
                    std::string_view encoding) {
    Outcome failed = Failed(stored, data);
    if (stored == kStoreRebootRefused) failed.advice = kStoreNotApplied;
    if (const FieldReading* differs = readBack.FirstDifference();
        stored == kStoreNotHeld && differs) {
        failed.difference = *differs;
        failed.arguments = DifferenceArguments(*differs, encoding);
    }
    if (stored == kStoreNotConfirmed) {
        failed.result = "not-confirmed";
        failed.reason = std::string(NotConfirmedReasonName(readBack.WhyNotConfirmed()));
        failed.message = StoreResultText(stored, readBack);
        if (failed.message == kStoreNotConfirmedLinkDown)
            failed.arguments = {readBack.UncheckedLabels()};
    }
    failed.readBack = std::move(readBack);
    return failed;
}

}  // namespace

Outcome RunSetup(CommandContext& context) {
    const CliOptions& options = context.options;
    Secrets& secrets = context.secrets;
    const WanTypeRow* type = WanTypeNamed(options.wan);  // null: detect it
    if (type && HasSecretField(*type)) AskIfMissing(context, secrets.wanPassword, kAskWanPassword);
    const SecurityEntry* security =
        options.security ? SecurityModeNamed(*options.security) : nullptr;
    if (security && security->code != kSecurityNone)
        AskIfMissing(context, secrets.wifiKey, kAskWirelessKey);
    if (auto refusals = CheckInputAhead(options, secrets); !refusals.empty())
        return Refused(std::move(refusals));

    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    if (auto failed = Connect(context, settings, data)) return *failed;

    settings.storeWireless = ChangesWireless(options, secrets) ? 1 : 0;
    if (settings.storeWireless) {
        Step(context, kReadingWireless);
        const WirelessReading reading = ReadWirelessSettings(settings);
        if (auto refusals = ApplyWirelessOptions(options, secrets, reading, settings);
            !refusals.empty()) {
            Outcome refused = Refused(std::move(refusals));
            refused.data = std::move(data);
            return refused;
        }
        data["wireless"] = WirelessJson(settings);
    } else {
        data["wireless"] = {{"stored", false}};
    }

    if (!type) {
        const WanDetection detection =
            DetectWanType(settings, DefaultPhoneBookSource(), context.hooks);
        type = detection.settled ? WanTypeOf(settings.wanType) : nullptr;
        if (!type) {
            Outcome refused = Refused({{"--wan", "type-not-found", kTypeNotFound, {}}});
            refused.data = std::move(data);
            return refused;
        }
        if (HasSecretField(*type)) AskIfMissing(context, secrets.wanPassword, kAskWanPassword);
    }
    if (auto refusals = ApplyWanOptions(options, secrets.wanPassword, *type, settings);
        !refusals.empty()) {
        Outcome refused = Refused(std::move(refusals));
        refused.data = std::move(data);
        return refused;
    }
    settings.storeWan = 1;
    data["wan"] = WanJson(*type, settings);

    // One setup of this router at a time, from the first write to the end of the read-back.
    SetupLock lock;
    if (auto refused = TakeSetupLock(lock, settings, data)) return *refused;
    ReadBack readBack;
    const uint32_t stored = RunStoreSequence(settings, context.hooks, kRebootWaitMs, &readBack);
    lock.Release();
    if (stored == kStoreNotHeld || stored == kStoreNotConfirmed || stored == kSequencePassed)
        data["readback"] = ReadBackJson(readBack, options.showSecrets, RouterEncodingOf(settings));
    const std::string_view encoding = RouterEncodingOf(settings);
    if (!StoreGoesOnToTest(stored, readBack))
        return StoreFailed(stored, std::move(readBack), data, encoding);
    if (stored != kSequencePassed) {
        // Stored with the link down: still not confirmed (exit 5), with what the test found.
        if (options.noTest) {
            data["test"] = {{"ran", false}, {"passed", nullptr}, {"failure", nullptr}};
        } else {
            const uint32_t tested = RunWanTest(settings, context.hooks, nullptr);
            data["test"] = {{"ran", true},
                            {"passed", tested == kSequencePassed},
                            {"failure", tested == kSequencePassed ? Json(nullptr)
                                                                   : Json(Failed(tested).failure)}};
        }
        return StoreFailed(stored, std::move(readBack), data, encoding);
    }
    if (options.noTest) {
        settings.wanTestSkipped = 1;
        data["test"] = {{"ran", false}, {"passed", nullptr}, {"failure", nullptr}};
        Outcome done = Done(std::move(data));
        done.readBack = std::move(readBack);
        return done;
    }
    std::string wanAddress;
    const uint32_t tested = RunWanTest(settings, context.hooks, &wanAddress);
    Outcome outcome = tested == kSequencePassed ? Outcome{} : Failed(tested);
    data["test"] = {{"ran", true},
                    {"passed", tested == kSequencePassed},
                    {"failure", tested == kSequencePassed ? Json(nullptr) : Json(outcome.failure)}};
    outcome.data = std::move(data);
    outcome.readBack = std::move(readBack);
    if (tested == kSequencePassed) TellAddressKind(outcome, wanAddress);
    return outcome;
}

namespace {

// The links of the chain as the document names them, and the exit status when it breaks there.
struct LinkRow {
    std::string_view name;
    Exit broken;
};
constexpr std::array<LinkRow, kLinkCount> kLinks = {{
    {"pc", Exit::RouterNotFound},
    {"router", Exit::RouterNotFound},
    {"login", Exit::LoginRefused},
    {"wan", Exit::InternetFailed},
    {"gateway", Exit::InternetFailed},
    {"dns", Exit::InternetFailed},
    {"internet", Exit::InternetFailed},
    {"web-host", Exit::InternetFailed},
}};

// The chain checked: refused the stored login, it asks once a round: the router password of the
// secrets, else the stored one (the factory password a login page wants), then (--ask) what
// the user types.
ChainVerdict CheckChainAsking(CommandContext& context, WizardSettings& settings) {
    const CliOptions& options = context.options;
    std::optional<std::string> nextPassword =
        context.secrets.routerPassword.value_or(settings.loginPassword.str());
    int typedTries = 0;
    const ChainHooks hooks = {
        .readPcAddress = [](PcAddressReading& pc) { return ReadPcAddress(pc, 1); },
        .ping = context.hooks.ping,
        .askPassword =
            [&](std::string& typed) {
                if (nextPassword) {
                    typed = *nextPassword;
                    nextPassword.reset();
                    return true;
                }
                return options.ask &&
                       context.ask(kAskRouterPassword, RefusedNote(typedTries++), typed);
            },
        .search = PcRouterSearch(),
    };
    Step(context, kCheckingChain);
    ChainLoginMemory memory;
    ChainVerdict verdict = CheckChain(settings, memory, hooks);
    for (int asked = 0;
         verdict.message == kChainLoginRefused && options.ask && asked < kPasswordTries; ++asked)
        verdict = CheckChain(settings, memory, hooks);
    return verdict;
}

// A link's detail: the DNS servers as a list, anything else as one value, null for none.
Json DetailJson(std::size_t link, const std::vector<std::string>& detail) {
    if (link == kLinkDns) return detail;
    return detail.empty() ? Json(nullptr) : Json(detail.front());
}

// What the diagnosis found out about its cause, by fixed names; null when nothing.
Json CauseDetailJson(const Diagnosis& diagnosis) {
    const CauseFacts& facts = diagnosis.facts;
    switch (diagnosis.cause) {
        case Cause::OtherSubnet:
        case Cause::NoDhcpServer:
        case Cause::GatewayElsewhere:
        case Cause::NoGateway:
            return {{"pc_address", facts.pcAddress},
                    {"gateway", diagnosis.cause == Cause::NoGateway ? Json(nullptr) : Json(facts.gateway)},
                    {"router", facts.router}};
        case Cause::OtherInterface:
            return {{"interface", facts.interfaceName}};
        case Cause::PcResolverBroken:
            return {{"resolvers", facts.resolvers}, {"router_dns", facts.routerDns}};
        case Cause::PathMtuBlackHole:
            return {{"largest_packet", facts.largestPacket},
                    {"mtu", facts.largestPacket},
                    {"probes", facts.mtuProbes},
                    {"command", diagnosis.arguments.size() > 1 ? diagnosis.arguments[1] : ""}};
        case Cause::WebRedirected:
            return {{"host", facts.redirectHost}};
        case Cause::ExternalMismatch:
            return {{"status_address", diagnosis.verdict.wan.address.str()},
                    {"upnp_address", facts.upnpExternal}};
        default:
            return nullptr;
    }
}

}  // namespace

Outcome RunDiagnose(CommandContext& context) {
    WizardSettings settings = FreshSettings(context.options);
    const ChainVerdict verdict = CheckChainAsking(context, settings);
    if (verdict.message == kChainNetworkNotPermitted) return Failed(kNoNetworkPermission);
    const Diagnosis diagnosis =
        Diagnose(settings, verdict, PcDiagnosis(context.hooks.step, context.hooks.ping));

    Outcome outcome;
    Json chain = Json::array();
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const LinkCheck& link = diagnosis.links[i];
        chain.push_back({{"name", std::string(kLinks[i].name)},
                         {"works", link.works ? Json(*link.works) : Json(nullptr)},
                         {"detail", link.works ? DetailJson(i, link.detail) : Json(nullptr)}});
    }
    const CauseRow& cause = CauseRowOf(diagnosis.cause);
    if (diagnosis.broken) {
        outcome.exit = kLinks[*diagnosis.broken].broken;
        outcome.failure = kLinks[*diagnosis.broken].name;
        if (*diagnosis.broken == kLinkRouter || *diagnosis.broken == kLinkLogin)
            outcome.problem = verdict.problem;
    }
    outcome.message = cause.text;
    outcome.advice = cause.fix;
    outcome.arguments = diagnosis.arguments;
    if (verdict.pcTip != 0) outcome.data["pc"] = PcJson(settings, verdict.dhcpEnabled);
    if (diagnosis.other.present)
        TellOtherRouter(outcome, diagnosis.other);
    else if (diagnosis.links[kLinkRouter].works == true)
        outcome.data["router"] = RouterJson(settings);
    outcome.data["break"] = outcome.failure.empty() ? Json(nullptr) : Json(outcome.failure);
    outcome.data["cause"] = cause.name.empty() ? Json(nullptr) : Json(std::string(cause.name));
    outcome.data["fix"] = cause.fixName.empty() ? Json(nullptr) : Json(std::string(cause.fixName));
    outcome.data["cause_detail"] = CauseDetailJson(diagnosis);
    outcome.data["links"] = std::move(chain);
    const bool wanUp = diagnosis.links[kLinkWan].works.value_or(false);
    const std::string wanAddress =
        diagnosis.other.present ? diagnosis.other.wan.externalAddress : verdict.wan.address.str();
    TellAddressKind(outcome, wanUp ? wanAddress : "");
    return outcome;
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
