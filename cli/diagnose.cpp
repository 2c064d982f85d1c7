// qarvel-cli diagnose: the chain PC → router → Internet, where it breaks, why and what to do.

#include "cli/commands.h"

#include "cli/cli_texts.h"
#include "setup/chain_check.h"
#include "setup/connectivity.h"
#include "setup/diagnosis.h"

namespace qarvel::cli {

namespace {

// The links of the chain as the document names them, and the exit status when it breaks there.
struct LinkRow {
    std::string_view name;
    Exit broken;
};
// Rows stand in the order of the link indices such as kLinkRouter and kLinkDns, because
// RunDiagnose picks a row by index. A row left out would be zero-filled: an empty name, and
// Exit::Done for a broken link.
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
    // Holds a value from the start, even an empty one, and is spent by the first call of
    // askPassword; a second refusal then goes on to the user.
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
                // Without --ask the refusal stands: the && yields false before anything is asked
                // or typedTries goes up. The first prompt gets RefusedNote(0), the second
                // RefusedNote(1).
                return options.ask &&
                       context.ask(kAskRouterPassword, RefusedNote(typedTries++), typed);
            },
        .search = PcRouterSearch(),
    };
    Step(context, kCheckingChain);
    ChainLoginMemory memory;
    ChainVerdict verdict = CheckChain(settings, memory, hooks);
    // Each round is a whole new check over the same settings and memory, until a verdict is no
    // longer a refused login. With --ask there are at most 1 + kPasswordTries checks, without it
    // just one.
    for (int asked = 0;
         verdict.message == kChainLoginRefused && options.ask && asked < kPasswordTries; ++asked)
        verdict = CheckChain(settings, memory, hooks);
    return verdict;
}

// A link's detail: the DNS servers as a list, anything else as one value, null for none.
Json DetailJson(std::size_t link, const std::vector<std::string>& detail) {
    // A DNS link without servers gives an empty list here, where another link without details
    // gives null.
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
            // The command is the second of the arguments that also fill the printed message; with
            // fewer than two of them it is an empty string.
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
            // A cause with facts of its own needs a case above, else its cause_detail is null.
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
        // A link has three states: true, false, and null when it was not checked, and in that last
        // case its detail is dropped too.
        chain.push_back({{"name", std::string(kLinks[i].name)},
                         {"works", link.works ? Json(*link.works) : Json(nullptr)},
                         {"detail", link.works ? DetailJson(i, link.detail) : Json(nullptr)}});
    }
    const CauseRow& cause = CauseRowOf(diagnosis.cause);
    if (diagnosis.broken) {
        // A break at dns, for example, gives exit status 6 and the failure "dns", which becomes
        // "break" below and is the name PrintChain looks for to label the break.
        outcome.exit = kLinks[*diagnosis.broken].broken;
        outcome.failure = kLinks[*diagnosis.broken].name;
        // The router's problem explains a break at the router or its login only; passed on for
        // another link, it would make JsonDocument give a reason that does not belong to the
        // break.
        if (*diagnosis.broken == kLinkRouter || *diagnosis.broken == kLinkLogin)
            outcome.problem = verdict.problem;
    }
    outcome.message = cause.text;
    outcome.advice = cause.fix;
    outcome.arguments = diagnosis.arguments;
    if (verdict.pcTip != 0) outcome.data["pc"] = PcJson(settings, verdict.dhcpEnabled);
    // Another router, when present, is told in place of the one in the settings. That one is told
    // only if its link worked: unchecked and broken both compare unequal to true.
    if (diagnosis.other.present)
        TellOtherRouter(outcome, diagnosis.other);
    else if (diagnosis.links[kLinkRouter].works == true)
        outcome.data["router"] = RouterJson(settings);
    outcome.data["break"] = outcome.failure.empty() ? Json(nullptr) : Json(outcome.failure);
    outcome.data["cause"] = cause.name.empty() ? Json(nullptr) : Json(std::string(cause.name));
    outcome.data["fix"] = cause.fixName.empty() ? Json(nullptr) : Json(std::string(cause.fixName));
    outcome.data["cause_detail"] = CauseDetailJson(diagnosis);
    outcome.data["links"] = std::move(chain);
    // A WAN link that was not checked counts as down, and TellAddressKind then gets an empty
    // address whatever was read.
    const bool wanUp = diagnosis.links[kLinkWan].works.value_or(false);
    const std::string wanAddress =
        diagnosis.other.present ? diagnosis.other.wan.externalAddress : verdict.wan.address.str();
    TellAddressKind(outcome, wanUp ? wanAddress : "");
    return outcome;
}

}  // namespace qarvel::cli
