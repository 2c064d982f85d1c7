#pragma once
// What the wizard asks of its network helper (qarvel-netprobe) and what the helper answers.
// The helper holds the two network capabilities, so it takes nothing but these few requests:
// one line of plain words each way, checked word by word, numbers bounded.
//
// Requests:
//   check                                   may the helper bind UDP 68 and open a raw ICMP socket?
//   discover ADAPTER                        the router's discovery exchange (ADAPTER or "-")
//   dhcp-probe ADAPTER                      the DHCP probe
//   echo ADDRESS COUNT TIMEOUT_MS TTL TOS SIZE DF
//                                           up to COUNT echo requests, one per "echo" line;
//                                           DF 1: sent with "don't fragment", 0: without
// Answers: "may udp=yes|no icmp=yes|no", "found A.B.C.D", "silent", "answered", "ready",
// "reply", "no-reply", "refused WHY" (a request it will not serve), "failed WHY".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qarvel {

// A request or an answer is never longer than this, its newline included.
inline constexpr std::size_t kMaxProbeLine = 128;
inline constexpr int kMaxEchoCount = 20;
inline constexpr uint32_t kMaxEchoTimeoutMs = 5000;
inline constexpr uint16_t kMaxEchoPayload = 1472;

enum class ProbeKind { Check, Discover, DhcpProbe, Echo };

struct ProbeRequest {
    ProbeKind kind = ProbeKind::Check;
    std::string adapter;  // Discover, DhcpProbe: empty lets the routes decide
    std::string address;  // Echo: a host's IPv4 address, dotted quad
    int count = 1;
    uint32_t timeoutMs = 1000;
    uint8_t ttl = 128;
    uint8_t tos = 0;
    uint16_t payloadSize = 18;
    bool dontFragment = false;
};

// Requests with the wizard's values for everything not named.
ProbeRequest CheckRequest();
ProbeRequest DiscoverRequest(const std::string& adapter);
ProbeRequest DhcpProbeRequest(const std::string& adapter);
ProbeRequest EchoRequest(const std::string& address, int count);

// The request as one line, without its newline.
std::string FormatProbeRequest(const ProbeRequest& request);

// Fills request from line (without its newline). Empty when accepted, else why it is refused,
// in words. adapterExists tells whether the system has an adapter of that name.
std::string ParseProbeRequest(std::string_view line, ProbeRequest& request,
                              const std::function<bool(const std::string&)>& adapterExists);

// A dotted quad that names one host: not 0.0.0.0/8, not multicast, not a broadcast.
bool IsHostIpv4(std::string_view text);

enum class ProbeAnswerKind {
    Invalid,
    May,
    Found,
    Silent,
    Answered,
    Ready,
    Reply,
    NoReply,
    Refused,
    Failed
};

struct ProbeAnswer {
    ProbeAnswerKind kind = ProbeAnswerKind::Invalid;
    uint8_t address[4] = {0, 0, 0, 0};  // Found
    bool udp = false;                   // May
    bool icmp = false;                  // May
    std::string why;                    // Refused, Failed
};

// One answer line (without its newline); Invalid for anything not in the list above.
ProbeAnswer ParseProbeAnswer(std::string_view line);

// The lines that come over one end of the pipe, each at most kMaxProbeLine bytes with its
// newline; both the wizard and the helper read with it.
class ProbeLineReader {
  public:
    explicit ProbeLineReader(int fd = -1) : m_fd(fd) {}
    // The next line, without its newline, within timeoutMs; false when none came in time, the
    // other end closed, or the line is too long.
    bool Next(std::string& line, int timeoutMs);

  private:
    int m_fd;
    std::string m_pending;  // received beyond the last line
};

}  // namespace qarvel
