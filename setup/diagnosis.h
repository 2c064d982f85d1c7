#pragma once
// The diagnosis of the chain PC → router → Internet that the advanced page and qarvel-cli
// diagnose show: every link checked in turn and, for the first one that breaks (or for what is
// worth knowing when none does), its cause and the fix. Faults of this computer (a VPN that
// carries the Internet traffic, a resolver that does not answer, a gateway that is not the
// router) are told apart from the router's and the provider's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcnet/name_lookup.h"
#include "pcnet/route_lookup.h"
#include "pcnet/upnp_gateway.h"
#include "setup/chain_check.h"

namespace qarvel {

// The links, in the order a break is looked for.
enum ChainLink : std::size_t {
    kLinkPc,
    kLinkRouter,
    kLinkLogin,
    kLinkWan,
    kLinkGateway,
    kLinkDns,
    kLinkInternet,
    kLinkWebHost,
    kLinkCount
};

enum class Cause {
    None,
    NoPcAddress,
    OtherSubnet,         // a fixed address outside the router's network; a DHCP server answers
    NoDhcpServer,        // the same, and no DHCP server answers
    GatewayElsewhere,    // in the router's network, but another gateway
    NoGateway,           // in the router's network, without a gateway
    RouterNotFound,
    LoginRefused,
    WanUnreadable,
    WanDown,
    GatewaySilent,
    DnsSilent,
    PcResolverBroken,    // this computer's name servers fail, the router's answer
    InternetSilent,
    OtherInterface,      // the Internet traffic leaves by another interface (a VPN)
    PathMtuBlackHole,    // full-size packets vanish on the way
    WebHostUnreachable,
    WebRedirected,       // the web site's answer sends the browser to another host
    DoubleNat,
    CarrierNat,
    OtherMake,           // a router answers at the gateway, but not as this model does
    ExternalMismatch,    // UPnP gives another external address than the status page
};

// What a cause is called in the JSON document, what it says and what to do, in the text tables
// (their %1, %2, %3 are the diagnosis' arguments).
struct CauseRow {
    Cause cause;
    std::string_view name;
    std::string_view fixName;
    uint32_t text;
    uint32_t fix;
};
const CauseRow& CauseRowOf(Cause cause);

// Texts around the causes.
enum DiagnosisText : uint32_t {
    kWhatToDo = 910140,          // "What to do: %1"
    kCheckingPath = 910141,      // the step: large packets
    kCheckingNames = 910142,     // the step: names through this computer's resolver
    kCheckingWebSite = 910143,   // the step: the web site
    kCheckingGateway = 910144,   // the step: the provider's gateway
    kCheckingOtherRouter = 910145,  // the step: a router of another make at the gateway
};

struct LinkCheck {
    std::optional<bool> works;  // none: not checked
    // What the link was checked with (addresses, a host); the DNS servers are a list.
    std::vector<std::string> detail;
    Cause cause = Cause::None;  // why it broke, where that is known
};

// What was found out about a cause, for the texts' arguments and the document.
struct CauseFacts {
    std::string interfaceName;           // OtherInterface: where the Internet traffic goes
    std::vector<std::string> resolvers;  // PcResolverBroken: this computer's name servers
    std::vector<std::string> routerDns;  // PcResolverBroken: the router's, which answer
    int largestPacket = 0;               // PathMtuBlackHole: bytes, headers included
    int mtuProbes = 0;                   // PathMtuBlackHole: echo requests the search took
    std::string adapter;                 // PathMtuBlackHole: this computer's adapter
    std::string profile;                 // PathMtuBlackHole: its NetworkManager profile (UUID)
    std::string redirectHost;            // WebRedirected
    std::string pcAddress, gateway, router;  // the PC's addressing against the router's
    std::string upnpExternal;            // ExternalMismatch: what UPnP gives
};

// A router of another make at this computer's gateway, where this model's search found none:
// what it let be read.
struct OtherRouter {
    bool present = false;  // something answered at the gateway (a ping, its web page, UPnP)
    std::string address;
    bool answersPing = false;
    bool webInterface = false;  // its web interface answered
    bool upnp = false;          // it answered as an Internet gateway device
    UpnpGatewayReading wan;     // UPnP: its WAN connection's status and external address
};

struct Diagnosis {
    ChainVerdict verdict;
    OtherRouter other;
    std::array<LinkCheck, kLinkCount> links;
    std::optional<ChainLink> broken;  // the first link that does not work
    // The cause of the break, else one worth telling of a chain that works (a VPN, a second
    // translation of addresses); None when nothing is known.
    Cause cause = Cause::None;
    CauseFacts facts;
    // The cause's and the fix's %1, %2, %3.
    std::vector<std::string> arguments;
};

// What a web server's answer to "/" tells the diagnosis.
struct WebAnswer {
    std::string redirectHost;  // the host a redirect sends to; empty for any other answer
    bool thisModel = false;    // the page is one of this model's (its router's web interface)
};

// What the diagnosis asks of the system beyond the chain check.
struct DiagnosisHooks {
    std::function<void(uint32_t textId)> step;
    std::function<bool(const std::string& address, int tries)> ping;
    // Whether a DHCP server answers on the adapter; false when the probe could not run.
    std::function<bool(uint8_t& answered, const std::string& adapter)> probeDhcp;
    std::function<bool(const std::string& address, RouteChoice& choice)> route;
    // This computer's name servers, as its resolver configuration names them.
    std::function<std::vector<std::string>()> pcResolvers;
    std::function<NameLookup(const std::string& host, const std::vector<std::string>& servers,
                             std::string& address)>
        lookUp;
    // The adapter's MTU (0: unknown), and one "don't fragment" echo of packetBytes bytes.
    std::function<int(const std::string& adapter)> adapterMtu;
    std::function<bool(const std::string& address, uint16_t packetBytes)> echoWhole;
    // One GET of "/" from the web server at address: nullopt when no HTTP answer came.
    std::function<std::optional<WebAnswer>(const std::string& address)> fetchWeb;
    // The NetworkManager profile active on the adapter (UUID), empty when none.
    std::function<std::string(const std::string& adapter)> profileOf;
    // A router of any make at gateway, over UPnP; false when none answered as one.
    std::function<bool(const std::string& gateway, UpnpGatewayReading& reading)> readUpnp;
};

// What a router of another make at this computer's gateway lets be read (nothing when the PC
// has no gateway or nothing answers there).
OtherRouter ReadOtherRouter(const WizardSettings& settings, const DiagnosisHooks& hooks);

// The PC's own.
DiagnosisHooks PcDiagnosis(std::function<void(uint32_t)> step,
                           std::function<bool(const std::string&, int)> ping);

// The sizes the path MTU search tries between: packets of kSmallestPathMtu bytes are taken to
// pass, and it stops after at most kMaxMtuProbes echo requests.
inline constexpr int kSmallestPathMtu = 1280;
inline constexpr int kMaxMtuProbes = 8;
struct PathMtu {
    int largest = 0;  // the largest packet that passed; 0: none from kSmallestPathMtu up
    int probes = 0;
};
// The largest packet size in [kSmallestPathMtu, tooBig) that passes, by halving.
PathMtu SearchPathMtu(int tooBig, const std::function<bool(int packetBytes)>& passes);

// The diagnosis after the chain check (verdict, with its settings): the links it left, the
// checks beyond the router, the cause and what it found.
Diagnosis Diagnose(const WizardSettings& settings, const ChainVerdict& verdict,
                   const DiagnosisHooks& hooks);

}  // namespace qarvel
