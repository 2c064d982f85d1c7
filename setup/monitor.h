#pragma once
// Watching the chain PC → router → Internet over hours: one sample every interval, each link
// checked within the interval (a slow link is a timed-out link, never a late sample), the WAN
// link, DNS and the public addresses asked more rarely, so that the router's login and other
// people's hosts are not hammered. What a face shows (a change, an outage with its cause) is
// decided here; the history keeps it (setup/history_store.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvel {

struct WizardSettings;

// The links watched, in the chain's order; their names are diagnose's.
enum class WatchedLink { Pc, Router, Wan, Gateway, Dns, Internet };
inline constexpr std::size_t kWatchedLinks = 6;
std::string_view WatchedLinkName(WatchedLink link);
std::optional<WatchedLink> WatchedLinkNamed(std::string_view name);
// The cause an outage of the link is given: diagnose's, and its name.
enum class Cause;
Cause OutageCauseOf(WatchedLink link);
std::string_view OutageCause(WatchedLink link);

// How often each link is asked at the most: the router's status page needs its login, DNS and
// the public addresses belong to others. The status page is also read once out of turn when
// the provider's gateway falls silent, so that a dropped WAN link is named as the WAN link.
inline constexpr int64_t kWanReadEveryMs = 30000;
inline constexpr int64_t kDnsLookupEveryMs = 30000;
inline constexpr int64_t kInternetEchoEveryMs = 15000;
inline constexpr int kMinIntervalSeconds = 1;
inline constexpr int kMaxIntervalSeconds = 300;

// One link's check in a sample: works (nullopt: not checked this time) and its round trip.
struct LinkCheckResult {
    std::optional<bool> works;
    std::optional<uint32_t> roundTripMs;
};

struct MonitorSample {
    int64_t timeMs = 0;  // wall clock, milliseconds since 1970
    std::array<LinkCheckResult, kWatchedLinks> links;
    bool wanUnreadable = false;  // the status page was asked and could not be read
    const LinkCheckResult& Of(WatchedLink link) const { return links[static_cast<std::size_t>(link)]; }
};

// What the monitor asks of the system, each within the time it is given.
struct MonitorHooks {
    // The PC's usable address and its default gateway (dotted quads); false when it has none
    // or its adapter has lost its link (the cable pulled, the wireless network gone).
    std::function<bool(std::string& address, std::string& gateway)> pcAddress;
    // One echo to address within timeoutMs: its round trip, or nullopt.
    std::function<std::optional<uint32_t>(const std::string& address, uint32_t timeoutMs)> echo;
    // The router's WAN link: up or down and its gateway; nullopt when it could not be read
    // (not checked, never an outage: a changed password is not the line's fault).
    struct WanReading {
        bool up = false;
        std::string gateway;
    };
    std::function<std::optional<WanReading>(uint32_t timeoutMs)> readWan;
    // readWan is only started with this long left of the sample (the status page: a whole
    // second, as the HTTP client counts seconds; UPnP: its look's deadline).
    uint32_t wanReadLeastMs = 1000;
    // One name looked up through the PC's resolver within timeoutMs; nullopt when that is too
    // short for the resolver's own wait (not checked this time).
    std::function<std::optional<bool>(uint32_t timeoutMs)> lookUp;
    // The clocks: wall (for the history) and steady (for the deadlines).
    std::function<int64_t()> wallMs;
    std::function<int64_t()> steadyMs;
};

// A link that changed state between two samples, or that can no longer be checked (unchecked:
// the router's status page could not be read; said once, never an outage).
struct LinkChange {
    WatchedLink link;
    bool works = false;
    int64_t timeMs = 0;
    std::string cause;  // when it stopped working, or why it is not checked
    bool unchecked = false;
};
inline constexpr std::string_view kWanUnreadableCause = "status-unreadable";

// Where the router's WAN link is read: this model's status page (with the login), UPnP (a
// router of another make, at the settings' router address), or nowhere (its password is not
// known, or it does not tell).
enum class WanSource { None, StatusPage, Upnp };
// The interval UPnP needs: a look may take kUpnpDeadlineMs, beside the router's echo.
inline constexpr int kUpnpLeastIntervalSeconds = 5;

// This computer's own: its adapters, echo requests of the advanced page's size, the router's
// WAN link from wan, and the public web host looked up through this computer's resolver.
MonitorHooks SystemMonitorHooks(const WizardSettings& settings, WanSource wan);
// The public addresses the advanced page pings, in its order.
std::vector<std::string> PublicAddresses();

class ChainMonitor {
  public:
    ChainMonitor(std::string routerAddress, std::vector<std::string> publicAddresses,
                 int intervalSeconds);

    // One sample, which ends within the interval whatever the links do.
    MonitorSample TakeSample(const MonitorHooks& hooks);
    // The changes a sample brings against the states known so far. A link upstream that fails
    // leaves the ones behind it not checked: only the first broken link is an outage.
    std::vector<LinkChange> Track(const MonitorSample& sample);
    // A gap in the wall clock far longer than the interval (a suspend, a clock set back or
    // forward): the time between is not watched, and nothing is concluded across it.
    bool IsGap(int64_t previousMs, int64_t nowMs) const;

    int IntervalSeconds() const { return m_intervalSeconds; }
    // The last state of each link; nullopt until it was checked.
    const std::array<std::optional<bool>, kWatchedLinks>& States() const { return m_states; }
    void ForgetStates() { m_states = {}; }

  private:
    std::string m_router;
    std::vector<std::string> m_public;
    int m_intervalSeconds;
    std::optional<int64_t> m_lastWan, m_lastDns, m_lastInternet;
    std::optional<MonitorHooks::WanReading> m_wan;
    std::string m_gateway;  // the provider's gateway as last read: watched while the page is not
    bool m_hintAnswered = false;  // the gateway answered while the WAN link was read down
    bool m_wanUnreadable = false;
    std::optional<bool> m_dnsWorks, m_internetWorks;
    std::optional<uint32_t> m_internetRoundTrip;
    std::array<std::optional<bool>, kWatchedLinks> m_states = {};
};

}  // namespace qarvel
