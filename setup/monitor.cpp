#include "setup/monitor.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "pcnet/adapter_inventory.h"
#include "pcnet/name_lookup.h"
#include "pcnet/ping.h"
#include "pcnet/upnp_gateway.h"
#include "router/defaults.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/validators.h"
#include "setup/chain_check.h"
#include "setup/diagnosis.h"
#include "setup/pc_address.h"
#include "setup/sequence_hooks.h"

namespace qarvel {
namespace {

struct WatchedLinkRow {
    WatchedLink link;
    std::string_view name;
    Cause cause;  // of an outage of the link: diagnose's
};
constexpr WatchedLinkRow kLinks[] = {
    {WatchedLink::Pc, "pc", Cause::NoPcAddress},
    {WatchedLink::Router, "router", Cause::RouterNotFound},
    {WatchedLink::Wan, "wan", Cause::WanDown},
    {WatchedLink::Gateway, "gateway", Cause::GatewaySilent},
    {WatchedLink::Dns, "dns", Cause::DnsSilent},
    {WatchedLink::Internet, "internet", Cause::InternetSilent},
};

// An echo waits at most this long, and never past the sample's end.
constexpr uint32_t kEchoWaitMs = 1000;
constexpr uint32_t kWanReadWaitMs = 5000;
constexpr uint32_t kLookUpWaitMs = 2000;
constexpr uint32_t kLookUpLeastMs = 1000;  // the resolver counts whole seconds
// What a sample leaves of its interval for writing it down, and for each check still to come.
constexpr int64_t kSampleReserveMs = 100;
constexpr int64_t kReservePerCheckMs = 150;

bool Due(const std::optional<int64_t>& last, int64_t now, int64_t every) {
    return !last || now - *last >= every || now < *last;
}

// The echo's size: what the advanced page sends.
constexpr uint16_t kEchoBytes = kEchoHeaderBytes + 32;

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::string> PublicAddresses() {
    return {kChainInternetAddress, kOutsideAddress};
}

MonitorHooks SystemMonitorHooks(const WizardSettings& settings, WanSource wan) {
    MonitorHooks hooks;
    hooks.pcAddress = [](std::string& address, std::string& gateway) {
        PcAddressReading pc;
        if (!ReadPcAddress(pc, 1) || !AdapterHasLink(pc.adapterName)) return false;
        // Network byte order: the bytes as the dotted quad writes them.
        address = FormatIpv4(reinterpret_cast<const uint8_t*>(&pc.address));
        gateway = FormatIpv4(reinterpret_cast<const uint8_t*>(&pc.gateway));
        return true;
    };
    hooks.echo = [](const std::string& address, uint32_t timeoutMs) -> std::optional<uint32_t> {
        const int64_t start = SteadyMs();
        if (!EchoWholePacket(address, kEchoBytes, timeoutMs)) return std::nullopt;
        return static_cast<uint32_t>(SteadyMs() - start);
    };
    if (wan == WanSource::Upnp) {
        // No gateway address over UPnP: the provider's gateway is not watched.
        hooks.wanReadLeastMs = static_cast<uint32_t>(kUpnpDeadlineMs);
        hooks.readWan = [router = settings.routerAddress.str()](uint32_t) -> std::optional<MonitorHooks::WanReading> {
            UpnpGatewayReading reading;
            if (!ReadUpnpGateway(router, reading) || reading.status.empty()) return std::nullopt;
            return MonitorHooks::WanReading{reading.Connected(), {}};
        };
    }
    if (wan == WanSource::StatusPage) {
        const RouterAccess router = AccessOf(settings);
        hooks.readWan = [router](uint32_t timeoutMs) -> std::optional<MonitorHooks::WanReading> {
            // The HTTP client counts whole seconds: a read is only started with one to spare.
            const int seconds = static_cast<int>(timeoutMs / 1000);
            if (seconds < 1) return std::nullopt;
            uint8_t up = 0;
            int32_t type = 0;
            if (!ReadWanLinkState(router, up, type, seconds)) return std::nullopt;
            MonitorHooks::WanReading reading{up != 0, {}};
            WanAddresses addresses;
            if (up && ReadWanAddresses(router, addresses, seconds)) reading.gateway = addresses.gateway.str();
            return reading;
        };
    }
    hooks.lookUp = [](uint32_t timeoutMs) -> std::optional<bool> {
        const int seconds = static_cast<int>(timeoutMs / 1000);
        if (seconds < 1) return std::nullopt;
        // An answer that the name is unknown is an answer: the DNS works.
        std::string address;
        return LookUpName(GetRouterDefaults().webHost, {}, address, seconds) != NameLookup::NoAnswer;
    };
    hooks.wallMs = [] {
        using namespace std::chrono;
        return static_cast<int64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    };
    hooks.steadyMs = SteadyMs;
    return hooks;
}

std::string_view WatchedLinkName(WatchedLink link) {
    return kLinks[static_cast<std::size_t>(link)].name;
}

Cause OutageCauseOf(WatchedLink link) {
    return kLinks[static_cast<std::size_t>(link)].cause;
}

std::string_view OutageCause(WatchedLink link) {
    return CauseRowOf(OutageCauseOf(link)).name;
}

std::optional<WatchedLink> WatchedLinkNamed(std::string_view name) {
    for (const WatchedLinkRow& row : kLinks)
        if (row.name == name) return row.link;
    return std::nullopt;
}

ChainMonitor::ChainMonitor(std::string routerAddress, std::vector<std::string> publicAddresses,
                           int intervalSeconds)
    : m_router(std::move(routerAddress)),
      m_public(std::move(publicAddresses)),
      m_intervalSeconds(std::clamp(intervalSeconds, kMinIntervalSeconds, kMaxIntervalSeconds)) {}

MonitorSample ChainMonitor::TakeSample(const MonitorHooks& hooks) {
    MonitorSample sample;
    sample.timeMs = hooks.wallMs();
    const int64_t now = sample.timeMs;
    const int64_t end = hooks.steadyMs() + m_intervalSeconds * 1000LL - kSampleReserveMs;
    auto& links = sample.links;
    const auto at = [&](WatchedLink link) -> LinkCheckResult& { return links[static_cast<std::size_t>(link)]; };

    std::string address, gateway;
    at(WatchedLink::Pc).works = hooks.pcAddress(address, gateway);
    if (!*at(WatchedLink::Pc).works) return sample;

    // The checks this sample makes share what is left of it: none can starve the others, and
    // together they end within the interval.
    const bool wanDue = hooks.readWan && Due(m_lastWan, now, kWanReadEveryMs);
    const bool dnsDue = hooks.lookUp && Due(m_lastDns, now, kDnsLookupEveryMs);
    const bool internetDue = !m_public.empty() && Due(m_lastInternet, now, kInternetEchoEveryMs);
    int pending = 2 + wanDue + dnsDue + internetDue;  // the router and the provider's gateway
    // A check may take what is left but a little for each check after it; below least, it
    // waits for the next sample (still due then).
    const auto wait = [&](uint32_t limit, uint32_t least = 1, int64_t reserve = 0) -> uint32_t {
        const int64_t left = end - hooks.steadyMs() - kReservePerCheckMs * std::max(--pending, 0) - reserve;
        if (left < static_cast<int64_t>(least)) return 0;
        return static_cast<uint32_t>(std::min<int64_t>(left, limit));
    };

    if (const uint32_t ms = wait(kEchoWaitMs); ms > 0) {
        const std::optional<uint32_t> trip = hooks.echo(m_router, ms);
        at(WatchedLink::Router) = {trip.has_value(), trip};
    }
    if (at(WatchedLink::Router).works != true) return sample;

    // The status page read now, when the sample has a whole second left for it.
    bool wanRead = false;
    const auto readWan = [&] {
        if (const uint32_t ms = wait(kWanReadWaitMs, hooks.wanReadLeastMs); ms > 0) {
            m_lastWan = now;
            wanRead = true;
            m_wan = hooks.readWan(ms);
            sample.wanUnreadable = !m_wan;
            if (!m_wan) return;
            at(WatchedLink::Wan).works = m_wan->up;
            if (!m_wan->gateway.empty()) m_gateway = m_wan->gateway;
        }
    };
    if (wanDue) readWan();

    // The provider's gateway, at the address the page last gave: also while the page cannot be
    // read (the rest is watched), and while the WAN link is down, as the sign that it is back.
    std::optional<uint32_t> gatewayTrip;
    bool gatewayAsked = false;
    const bool gatewayWasAnswering = m_states[static_cast<std::size_t>(WatchedLink::Gateway)] == true;
    const bool wanKnownDown = m_wan && !m_wan->up;
    // Should it fall silent now, the page is to be read after it (below): that read's second is
    // kept free, and the echo waits less on a short interval.
    const bool mayReadAfter = hooks.readWan && !wanRead && !wanKnownDown && gatewayWasAnswering;
    const int64_t readAfterReserve = mayReadAfter ? hooks.wanReadLeastMs + kReservePerCheckMs : 0;
    if (const uint32_t ms = wait(kEchoWaitMs, 1, readAfterReserve); ms > 0 && !m_gateway.empty()) {
        gatewayTrip = hooks.echo(m_gateway, ms);
        gatewayAsked = true;
    }
    const bool gatewayAnswered = gatewayTrip.has_value();
    if (wanKnownDown) {
        // Beyond a link known to be down nothing is checked: it would only repeat that. When the
        // gateway starts answering, the page is read out of turn, once, to tell the link is back.
        const bool cameBack = gatewayAnswered && !m_hintAnswered && !wanRead && hooks.readWan;
        m_hintAnswered = gatewayAnswered;
        if (!cameBack) return sample;
        ++pending;
        readWan();
        if (m_wan && !m_wan->up) return sample;
    } else if (gatewayAsked && !gatewayAnswered && mayReadAfter && m_lastWan &&
               now - *m_lastWan >= m_intervalSeconds * 1000LL) {
        // The gateway falls silent while the WAN link was last read up: the status page is read
        // once out of turn (the next read moves on from here), so that a dropped WAN link is
        // named as such and not as the gateway. Only as it falls silent: a gateway that stays
        // so costs no extra read.
        ++pending;
        readWan();
        if (m_wan && !m_wan->up) return sample;
    }
    m_hintAnswered = false;
    if (gatewayAsked) at(WatchedLink::Gateway) = {gatewayAnswered, gatewayTrip};
    if (dnsDue) {
        if (const uint32_t ms = wait(kLookUpWaitMs, kLookUpLeastMs); ms > 0) {
            m_lastDns = now;
            at(WatchedLink::Dns).works = hooks.lookUp(ms);
        }
    }
    if (internetDue) {
        const uint32_t share = wait(static_cast<uint32_t>(kEchoWaitMs * m_public.size()));
        const int64_t internetEnd = hooks.steadyMs() + share;
        LinkCheckResult internet;
        for (const std::string& host : m_public) {
            const int64_t left = internetEnd - hooks.steadyMs();
            if (left <= 0) break;
            m_lastInternet = now;
            const std::optional<uint32_t> trip =
                hooks.echo(host, static_cast<uint32_t>(std::min<int64_t>(left, kEchoWaitMs)));
            internet = {trip.has_value(), trip};
            if (trip) break;
        }
        at(WatchedLink::Internet) = internet;
    }
    return sample;
}

std::vector<LinkChange> ChainMonitor::Track(const MonitorSample& sample) {
    std::vector<LinkChange> changes;
    // The page that cannot be read is said once, until it is read again.
    const std::size_t wan = static_cast<std::size_t>(WatchedLink::Wan);
    if (sample.wanUnreadable && !m_wanUnreadable)
        changes.push_back({WatchedLink::Wan, false, sample.timeMs, std::string(kWanUnreadableCause), true});
    if (sample.wanUnreadable || sample.links[wan].works) m_wanUnreadable = sample.wanUnreadable;
    bool broken = false;  // a link before this one failed in this sample
    for (std::size_t i = 0; i < kWatchedLinks; ++i) {
        const std::optional<bool>& works = sample.links[i].works;
        if (!works || broken) continue;
        broken = !*works;
        if (m_states[i] == works) continue;
        const auto link = static_cast<WatchedLink>(i);
        // A link first seen working is no change to report; first seen broken, it is one.
        if (m_states[i] || !*works)
            changes.push_back({link, *works, sample.timeMs, *works ? std::string() : std::string(OutageCause(link))});
        m_states[i] = works;
    }
    return changes;
}

bool ChainMonitor::IsGap(int64_t previousMs, int64_t nowMs) const {
    const int64_t expected = m_intervalSeconds * 1000LL;
    return nowMs < previousMs || nowMs - previousMs > 3 * expected + 5000;
}

}  // namespace qarvel
