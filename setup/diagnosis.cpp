#include "setup/diagnosis.h"

#include <cstring>

#include "pcnet/adapter_inventory.h"
#include "pcnet/net_probe.h"
#include "pcnet/network_manager.h"
#include "pcnet/ping.h"
#include "router/defaults.h"
#include "router/discovery.h"
#include "router/http_client.h"
#include "router/settings.h"
#include "router/validators.h"
#include "setup/address_kind.h"

namespace qarvel {
namespace {

constexpr CauseRow kCauses[] = {
    {Cause::None, "", "", 0, 0},
    {Cause::NoPcAddress, "no-pc-address", "check-cable", 910100, 910120},
    {Cause::OtherSubnet, "pc-in-other-network", "use-automatic-addressing", 910101, 910121},
    {Cause::NoDhcpServer, "pc-in-other-network-no-dhcp", "set-address-in-router-network", 910102,
     910122},
    {Cause::GatewayElsewhere, "gateway-not-router", "set-gateway-to-router", 910103, 910123},
    {Cause::NoGateway, "no-gateway", "set-gateway-to-router", 910104, 910123},
    {Cause::RouterNotFound, "router-not-found", "check-cable", 910105, 910124},
    {Cause::LoginRefused, "login-refused", "give-router-password", 910106, 910125},
    {Cause::WanUnreadable, "status-unreadable", "restart-router", 910107, 910126},
    {Cause::WanDown, "wan-link-down", "check-modem-and-settings", 910108, 910127},
    {Cause::GatewaySilent, "provider-gateway-silent", "restart-modem-or-call-provider", 910109,
     910128},
    {Cause::DnsSilent, "provider-dns-silent", "set-other-dns-on-router", 910110, 910129},
    {Cause::PcResolverBroken, "pc-resolver-broken", "use-router-dns", 910111, 910130},
    {Cause::InternetSilent, "internet-silent", "restart-modem-or-call-provider", 910112, 910128},
    {Cause::OtherInterface, "traffic-through-other-interface", "disconnect-vpn", 910113, 910131},
    {Cause::PathMtuBlackHole, "path-mtu-black-hole", "set-mtu", 910114, 910132},
    {Cause::WebHostUnreachable, "web-site-unreachable", "try-another-site", 910115, 910133},
    {Cause::WebRedirected, "web-redirected", "open-redirect-page", 910116, 910134},
    {Cause::DoubleNat, "double-nat", "bridge-front-device", 910050, 0},
    {Cause::CarrierNat, "carrier-grade-nat", "ask-public-address", 910051, 0},
    {Cause::OtherMake, "router-of-another-make", "use-its-web-interface", 910117, 910137},
    {Cause::ExternalMismatch, "external-address-mismatch", "restart-router", 910118, 910138},
};

constexpr int kGatewayPingTries = 2;
constexpr int kInternetTries = 3;
constexpr int kDnsPingTries = 2;
constexpr uint32_t kMtuProbeWaitMs = 1000;
constexpr int kWebWaitSeconds = 5;
constexpr int kFullPacket = 1500;

std::string Joined(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ", ") + item;
    return joined;
}

void Step(const DiagnosisHooks& hooks, uint32_t text) {
    if (hooks.step) hooks.step(text);
}

std::vector<std::string> PcResolvers(const DiagnosisHooks& hooks) {
    return hooks.pcResolvers ? hooks.pcResolvers() : std::vector<std::string>{};
}

// The PC has a gateway: neither 0.0.0.0 nor the 255.255.255.255 an empty one reads as.
bool HasGateway(const WizardSettings& settings) {
    const uint8_t none[4] = {0, 0, 0, 0};
    const uint8_t unset[4] = {255, 255, 255, 255};
    return std::memcmp(settings.pcGateway, none, 4) != 0 &&
           std::memcmp(settings.pcGateway, unset, 4) != 0;
}

// A host that is the one asked for, or the same site under another name of its domain
// ("example.com" for "www.example.com" and back).
bool SameSite(const std::string& asked, const std::string& redirected) {
    auto within = [](const std::string& name, const std::string& domain) {
        return name.size() > domain.size() && name.ends_with(domain) &&
               name[name.size() - domain.size() - 1] == '.';
    };
    std::string lower = asked;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return redirected == lower || within(redirected, lower) || within(lower, redirected);
}

// Which of the PC's addressing faults keeps it from the router.
Cause WhyNotDirect(const WizardSettings& settings, const DiagnosisHooks& hooks) {
    if (std::memcmp(settings.pcAddress, settings.routerAddressBytes, 3) == 0)
        return HasGateway(settings) ? Cause::GatewayElsewhere : Cause::NoGateway;
    uint8_t answered = 0;
    if (hooks.probeDhcp && hooks.probeDhcp(answered, settings.pcAdapterName.str()) && answered)
        return Cause::OtherSubnet;
    return Cause::NoDhcpServer;
}

// The links up to the router's WAN link, as the chain check left them.
void TakeChainLinks(const WizardSettings& settings, const ChainVerdict& verdict,
                    const DiagnosisHooks& hooks, Diagnosis& diagnosis) {
    auto& links = diagnosis.links;
    const bool pcRead = verdict.pcTip != 0 && verdict.pcTip != kChainNoPcAddress;
    // A chain that stopped at the PC found no router: that link was not checked.
    const bool routerFound =
        pcRead && verdict.message != kChainNoRouter && !settings.routerAddress.empty();
    links[kLinkPc].works = verdict.pcOk;
    if (pcRead) links[kLinkPc].detail = {FormatIpv4(settings.pcAddress)};
    if (!verdict.pcOk)
        links[kLinkPc].cause = !pcRead ? Cause::NoPcAddress : WhyNotDirect(settings, hooks);
    if (pcRead) links[kLinkRouter] = {routerFound, {}, Cause::RouterNotFound};
    if (routerFound) links[kLinkRouter].detail = {settings.routerAddress.str()};
    if (routerFound && verdict.pcOk) links[kLinkLogin] = {verdict.routerOk, {}, Cause::LoginRefused};
    if (!verdict.routerOk) return;
    const WanAddresses& wan = verdict.wan;
    links[kLinkWan].works = verdict.wanRead && wan.valid;
    if (!wan.address.empty()) links[kLinkWan].detail = {wan.address.str()};
    links[kLinkWan].cause = verdict.wanRead ? Cause::WanDown : Cause::WanUnreadable;
}

// Large packets: the first one as big as the adapter takes, then the search for the largest.
void CheckPath(const WizardSettings& settings, const DiagnosisHooks& hooks, Diagnosis& diagnosis) {
    const std::string adapter = settings.pcAdapterName.str();
    int size = hooks.adapterMtu ? hooks.adapterMtu(adapter) : 0;
    if (size <= kSmallestPathMtu || size > kFullPacket) size = kFullPacket;
    Step(hooks, kCheckingPath);
    auto passes = [&](int bytes) {
        return hooks.echoWhole(kChainInternetAddress, static_cast<uint16_t>(bytes));
    };
    if (passes(size)) return;
    const PathMtu found = SearchPathMtu(size, passes);
    // Nothing from the smallest size up passes either: not a black hole for large packets.
    if (found.largest == 0) return;
    LinkCheck& internet = diagnosis.links[kLinkInternet];
    internet.works = false;
    internet.cause = Cause::PathMtuBlackHole;
    diagnosis.facts.largestPacket = found.largest;
    diagnosis.facts.mtuProbes = found.probes;
    diagnosis.facts.adapter = adapter;
    if (hooks.profileOf) diagnosis.facts.profile = hooks.profileOf(adapter);
}

// DNS: the router's servers answer pings; a name resolves through this computer's resolver,
// else through the router's servers (then this computer's resolver is at fault). The address
// found, for the web site.
std::string CheckNames(const WanAddresses& wan, const std::string& webHost,
                       const DiagnosisHooks& hooks, Diagnosis& diagnosis) {
    LinkCheck& dns = diagnosis.links[kLinkDns];
    const std::vector<std::string> routerDns = DnsServers(wan);
    bool answers = false;
    for (const std::string& server : routerDns)
        if (!answers) answers = hooks.ping(server, kDnsPingTries);
    if (!routerDns.empty()) dns = {answers, routerDns, answers ? Cause::None : Cause::DnsSilent};

    Step(hooks, kCheckingNames);
    std::string address;
    const bool pcAnswers = hooks.lookUp(webHost, {}, address) == NameLookup::Answered;
    if (routerDns.empty()) {
        // A router that does not tell its DNS servers: this computer's resolver is the link.
        dns = {pcAnswers, PcResolvers(hooks), pcAnswers ? Cause::None : Cause::DnsSilent};
        return pcAnswers ? address : std::string();
    }
    if (pcAnswers) return address;
    // Not through this computer's resolver: the router's servers asked straight.
    const bool routerAnswers = hooks.lookUp(webHost, routerDns, address) == NameLookup::Answered;
    if (!routerAnswers) return {};  // neither resolves it: the web site's link says so
    dns = {false, routerDns, Cause::PcResolverBroken};
    diagnosis.facts.resolvers = PcResolvers(hooks);
    diagnosis.facts.routerDns = routerDns;
    return address;
}

void CheckWebSite(const std::string& webHost, const std::string& address,
                  const DiagnosisHooks& hooks, Diagnosis& diagnosis) {
    LinkCheck& web = diagnosis.links[kLinkWebHost];
    web = {false, {webHost}, Cause::WebHostUnreachable};
    if (address.empty()) return;
    Step(hooks, kCheckingWebSite);
    const std::optional<WebAnswer> answer = hooks.fetchWeb(address);
    if (!answer) return;
    const std::string& redirect = answer->redirectHost;
    if (!redirect.empty() && !SameSite(webHost, redirect)) {
        web.cause = Cause::WebRedirected;
        diagnosis.facts.redirectHost = redirect;
        return;
    }
    web = {true, {webHost}, Cause::None};
}

// Beyond a working WAN link: where the Internet traffic goes, large packets, the provider's
// gateway (where the router told it), names and a web site.
void CheckBeyondTheRouter(const WizardSettings& settings, const ChainVerdict& verdict,
                          const DiagnosisHooks& hooks, Diagnosis& diagnosis) {
    auto& links = diagnosis.links;
    const WanAddresses& wan = verdict.wan;
    links[kLinkInternet] = {verdict.internetOk, {kChainInternetAddress},
                            verdict.internetOk ? Cause::None : Cause::InternetSilent};
    RouteChoice route;
    if (hooks.route && hooks.route(kChainInternetAddress, route) && !route.interfaceName.empty() &&
        route.interfaceName != settings.pcAdapterName.str()) {
        // What was pinged went elsewhere: nothing beyond the router was checked through it.
        diagnosis.facts.interfaceName = route.interfaceName;
        if (!verdict.internetOk) links[kLinkInternet].cause = Cause::OtherInterface;
        else diagnosis.cause = Cause::OtherInterface;
        return;
    }
    // Only where this model's router was found: the traffic must go to it.
    if (!route.gateway.empty() && !settings.routerAddress.empty() &&
        route.gateway != settings.routerAddress.str()) {
        // The kernel sends the Internet's traffic to another gateway than the router, whatever
        // the adapter's settings say: the links beyond the router would only test that one.
        diagnosis.facts.gateway = route.gateway;
        if (!verdict.internetOk) links[kLinkInternet].cause = Cause::GatewayElsewhere;
        else diagnosis.cause = Cause::GatewayElsewhere;
        return;
    }
    if (verdict.internetOk && hooks.echoWhole) CheckPath(settings, hooks, diagnosis);

    const std::string webHost = GetRouterDefaults().webHost;
    if (!wan.gateway.empty()) {
        Step(hooks, kCheckingGateway);
        const bool gateway = hooks.ping(wan.gateway.str(), kGatewayPingTries);
        links[kLinkGateway] = {gateway, {wan.gateway.str()}, gateway ? Cause::None : Cause::GatewaySilent};
    }
    const std::string address = CheckNames(wan, webHost, hooks, diagnosis);
    CheckWebSite(webHost, address, hooks, diagnosis);
}

// No router of this model answered the search: whatever answers at this computer's gateway, as
// far as a router of another make lets itself be read (its web page, UPnP), and the way to the
// Internet through it. The router's DNS servers and WAN gateway stay unknown.
void CheckOtherRouter(const WizardSettings& settings, const DiagnosisHooks& hooks,
                      Diagnosis& diagnosis) {
    OtherRouter& other = diagnosis.other;
    other = ReadOtherRouter(settings, hooks);
    if (!other.present) return;

    auto& links = diagnosis.links;
    links[kLinkRouter] = {true, {other.address}, Cause::None};
    // Its WAN link as UPnP tells it; without UPnP it is not known.
    if (other.upnp && !other.wan.status.empty()) {
        const bool up = other.wan.Connected();
        links[kLinkWan] = {up, {}, up ? Cause::None : Cause::WanDown};
        if (!other.wan.externalAddress.empty()) links[kLinkWan].detail = {other.wan.externalAddress};
        if (!up) return;
    }
    ChainVerdict through;
    through.internetOk = hooks.ping(kChainInternetAddress, kInternetTries);
    if (!through.internetOk) hooks.ping(kOutsideAddress, 1);
    CheckBeyondTheRouter(settings, through, hooks, diagnosis);
}

// The texts' arguments of the cause, from what was found.
std::vector<std::string> ArgumentsOf(Cause cause, const CauseFacts& facts, const Diagnosis& d) {
    switch (cause) {
        case Cause::OtherSubnet:
        case Cause::NoDhcpServer:
        case Cause::GatewayElsewhere:
        case Cause::NoGateway:
            return {facts.pcAddress, facts.router, facts.gateway};
        case Cause::RouterNotFound:
        case Cause::LoginRefused:
        case Cause::WanUnreadable:
            return {facts.router};
        case Cause::GatewaySilent:
            return {Joined(d.links[kLinkGateway].detail)};
        case Cause::DnsSilent:
            return {Joined(d.links[kLinkDns].detail)};
        case Cause::PcResolverBroken:
            return {Joined(facts.resolvers), Joined(facts.routerDns)};
        case Cause::InternetSilent:
            return {kChainInternetAddress};
        case Cause::OtherInterface:
            return {facts.interfaceName};
        case Cause::PathMtuBlackHole: {
            // The command that sets it: the profile's, else the adapter's until it restarts.
            const std::string mtu = std::to_string(facts.largestPacket);
            const std::string command =
                facts.profile.empty()
                    ? "ip link set dev " + facts.adapter + " mtu " + mtu
                    : "nmcli connection modify " + facts.profile + " 802-3-ethernet.mtu " + mtu;
            return {mtu, command};
        }
        case Cause::WebHostUnreachable:
            return {Joined(d.links[kLinkWebHost].detail)};
        case Cause::WebRedirected:
            return {facts.redirectHost, Joined(d.links[kLinkWebHost].detail)};
        case Cause::DoubleNat:
        case Cause::CarrierNat:
            return {d.other.present ? d.other.wan.externalAddress : d.verdict.wan.address.str()};
        case Cause::OtherMake:
            return {d.other.address};
        case Cause::ExternalMismatch:
            return {d.verdict.wan.address.str(), facts.upnpExternal};
        case Cause::None:
        case Cause::NoPcAddress:
        case Cause::WanDown:
            break;
    }
    return {};
}

}  // namespace

OtherRouter ReadOtherRouter(const WizardSettings& settings, const DiagnosisHooks& hooks) {
    OtherRouter other;
    if (!HasGateway(settings)) return other;
    other.address = FormatIpv4(settings.pcGateway);
    Step(hooks, kCheckingOtherRouter);
    other.answersPing = hooks.ping(other.address, kGatewayPingTries);
    const std::optional<WebAnswer> page = hooks.fetchWeb ? hooks.fetchWeb(other.address) : std::nullopt;
    other.webInterface = page.has_value();
    // This model's router that did not answer the search is no router of another make.
    if (page && page->thisModel) return other;
    other.upnp = hooks.readUpnp && hooks.readUpnp(other.address, other.wan);
    other.present = other.answersPing || other.webInterface || other.upnp;
    return other;
}

const CauseRow& CauseRowOf(Cause cause) {
    for (const CauseRow& row : kCauses)
        if (row.cause == cause) return row;
    return kCauses[0];
}

PathMtu SearchPathMtu(int tooBig, const std::function<bool(int)>& passes) {
    PathMtu found;
    int low = kSmallestPathMtu - 1, high = tooBig;  // low passes (taken), high does not
    while (high - low > 1 && found.probes < kMaxMtuProbes) {
        const int middle = low + (high - low) / 2;
        ++found.probes;
        (passes(middle) ? low : high) = middle;
    }
    found.largest = low >= kSmallestPathMtu ? low : 0;
    return found;
}

DiagnosisHooks PcDiagnosis(std::function<void(uint32_t)> step,
                           std::function<bool(const std::string&, int)> ping) {
    return {
        .step = std::move(step),
        .ping = std::move(ping),
        .probeDhcp = [](uint8_t& answered, const std::string& adapter) {
            return ProbeDhcpServer(answered, adapter);
        },
        .route = RouteTowards,
        .pcResolvers = ReadDnsServers,
        .lookUp = [](const std::string& host, const std::vector<std::string>& servers,
                     std::string& address) { return LookUpName(host, servers, address); },
        .adapterMtu = AdapterMtu,
        .echoWhole = [](const std::string& address, uint16_t bytes) {
            return EchoWholePacket(address, bytes, kMtuProbeWaitMs);
        },
        .fetchWeb = [](const std::string& address) -> std::optional<WebAnswer> {
            std::string reply;
            HttpGet("http://" + address + "/", 80, reply, kWebWaitSeconds);
            const HttpExchange& exchange = LastHttpExchange();
            if (exchange.outcome != HttpExchange::Outcome::Answered) return std::nullopt;
            return WebAnswer{RedirectHost(exchange.reply), IsThisModelsPage(exchange.reply)};
        },
        .profileOf = ActiveProfileUuid,
        .readUpnp = ReadUpnpGateway,
    };
}

Diagnosis Diagnose(const WizardSettings& settings, const ChainVerdict& verdict,
                   const DiagnosisHooks& hooks) {
    Diagnosis diagnosis;
    diagnosis.verdict = verdict;
    TakeChainLinks(settings, verdict, hooks, diagnosis);
    const bool wanUp = diagnosis.links[kLinkWan].works.value_or(false);
    if (wanUp) CheckBeyondTheRouter(settings, verdict, hooks, diagnosis);
    if (verdict.pcOk && verdict.message == kChainNoRouter) CheckOtherRouter(settings, hooks, diagnosis);

    for (std::size_t i = 0; i < kLinkCount && !diagnosis.broken; ++i)
        if (diagnosis.links[i].works == false) diagnosis.broken = static_cast<ChainLink>(i);
    if (diagnosis.broken) diagnosis.cause = diagnosis.links[*diagnosis.broken].cause;
    // The router's WAN address, from this model's status page or another make's UPnP.
    const std::string wanAddress =
        diagnosis.other.present ? diagnosis.other.wan.externalAddress : verdict.wan.address.str();
    if (!diagnosis.broken && diagnosis.cause == Cause::None && !wanAddress.empty()) {
        const AddressKind kind = KindOfWanAddress(wanAddress);
        if (kind == AddressKind::Private) diagnosis.cause = Cause::DoubleNat;
        if (kind == AddressKind::Shared) diagnosis.cause = Cause::CarrierNat;
    }
    if (!diagnosis.broken && diagnosis.cause == Cause::None && diagnosis.other.present)
        diagnosis.cause = Cause::OtherMake;
    // This model's router where it also speaks UPnP: both ways of asking its address agree.
    UpnpGatewayReading upnp;
    if (!diagnosis.broken && diagnosis.cause == Cause::None && wanUp && hooks.readUpnp &&
        !verdict.wan.address.empty() && hooks.readUpnp(settings.routerAddress.str(), upnp) &&
        !upnp.externalAddress.empty() && upnp.externalAddress != verdict.wan.address.str()) {
        diagnosis.cause = Cause::ExternalMismatch;
        diagnosis.facts.upnpExternal = upnp.externalAddress;
    }
    CauseFacts& facts = diagnosis.facts;
    facts.pcAddress = FormatIpv4(settings.pcAddress);
    if (facts.gateway.empty()) facts.gateway = FormatIpv4(settings.pcGateway);
    facts.router = settings.routerAddress.str();
    diagnosis.arguments = ArgumentsOf(diagnosis.cause, facts, diagnosis);
    return diagnosis;
}

}  // namespace qarvel
