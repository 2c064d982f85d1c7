// qarvel-netprobe: the one program of the package that carries network capabilities,
// cap_net_bind_service (the DHCP client port 68) and cap_net_raw (raw ICMP where the system
// keeps datagram ICMP from ordinary users). The wizard and the command line carry none; they
// start this helper for each request that needs one of the two.
//
// It serves one request from its parent on standard input (pcnet/probe_request.h), refuses
// anything else, opens the sockets the request needs, drops every capability, and only then
// sends and receives. It links no Qt, reads no file, takes nothing from the environment, and
// ends with its parent.

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "netprobe/capabilities.h"
#include "pcnet/icmp_pinger.h"
#include "pcnet/privileges.h"
#include "pcnet/probe_request.h"
#include "router/broadcast_datagrams.h"
#include "router/udp_endpoint.h"
#include "router/validators.h"

using namespace qarvel;

namespace {

constexpr int kRequestWaitMs = 5000;
// How long the router and a DHCP server have to answer.
constexpr int kDiscoveryWaitMs = 1000;
constexpr int kDhcpProbeWaitMs = 2000;
// Between two echo requests the wizard pauses half a second with its window alive.
constexpr int kNextEchoWaitMs = 60000;
constexpr int kRefused = 2;
constexpr int kFailed = 3;

void Answer(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(1, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(kFailed);
        written += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void Fail(const std::string& why) {
    Answer("failed " + why);
    _exit(kFailed);
}

// From here on nothing can be gained by taking over this process.
void DropOrFail() {
    if (!DropAllCapabilities()) Fail("could not drop its capabilities");
}

// This PC's own IPv4 addresses (network byte order): an answer never comes from one of them.
std::vector<uint32_t> OwnAddresses() {
    std::vector<uint32_t> own;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return own;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            own.push_back(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    freeifaddrs(list);
    return own;
}

// Waits up to ms for a datagram that the router or a DHCP server sent (and that accept takes,
// when given); every other datagram is ignored and the wait goes on.
bool ReceiveAnswer(UdpEndpoint& endpoint, int ms, bool (*accept)(const UdpEndpoint&) = nullptr) {
    using Clock = std::chrono::steady_clock;
    const std::vector<uint32_t> own = OwnAddresses();
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (!endpoint.Receive(static_cast<int>(left / 1'000'000),
                              static_cast<int>(left % 1'000'000)))
            continue;
        uint32_t sender = 0;
        std::memcpy(&sender, endpoint.senderIp, 4);
        if (IsFromServerPort(sender, endpoint.senderPort, own) && (!accept || accept(endpoint)))
            return true;
    }
}

int Check() {
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool mayBind = udp >= 0 || !IsPermissionError(errno);
    if (udp >= 0) {
        const int on = 1;
        setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kDhcpClientPort);
        mayBind = bind(udp, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 ||
                  !IsPermissionError(errno);
    }
    IcmpPinger pinger;
    const bool mayPing = pinger.OpenRaw() || !IsPermissionError(errno);
    DropOrFail();
    if (udp >= 0) close(udp);
    Answer(std::string("may udp=") + (mayBind ? "yes" : "no") +
           " icmp=" + (mayPing ? "yes" : "no"));
    return 0;
}

int Discover(const ProbeRequest& request) {
    UdpEndpoint endpoint;
    endpoint.SetDevice(request.adapter);
    endpoint.SetAddress("255.255.255.255");
    endpoint.SetRemotePort(kDhcpServerPort);
    endpoint.SetLocalPort(kDhcpClientPort);
    if (!endpoint.OpenBound()) Fail("could not bind UDP port 68");
    DropOrFail();
    const auto datagram = BuildDiscoveryDatagram();
    endpoint.SetPayload(datagram.data(), datagram.size());
    if (!endpoint.SendTo(1)) Fail("could not send the discovery datagram");
    if (!ReceiveAnswer(endpoint, kDiscoveryWaitMs)) {
        Answer("silent");
        return 0;
    }
    uint8_t address[4];
    endpoint.GetSenderAddress(address);
    Answer("found " + FormatIpv4(address));
    return 0;
}

int ProbeDhcp(const ProbeRequest& request) {
    UdpEndpoint receiver;
    receiver.SetLocalPort(kDhcpClientPort);
    if (!receiver.OpenBound()) Fail("could not bind UDP port 68");
    UdpEndpoint sender;
    sender.SetDevice(request.adapter);
    sender.SetAddress("255.255.255.255");
    sender.SetRemotePort(kDhcpServerPort);
    if (!sender.OpenSender()) Fail("could not open a broadcast socket");
    DropOrFail();
    const auto datagram = BuildDhcpProbeDatagram();
    sender.SetPayload(datagram.data(), datagram.size());
    if (!sender.SendTo(1)) Fail("could not send the DHCP probe");
    const bool answered = ReceiveAnswer(receiver, kDhcpProbeWaitMs, [](const UdpEndpoint& e) {
        return IsDhcpProbeReply(e.receiveBuffer, e.receivedLength);
    });
    Answer(answered ? "answered" : "silent");
    return 0;
}

int Echo(const ProbeRequest& request, ProbeLineReader& input) {
    IcmpPinger pinger;
    pinger.target = request.address;
    pinger.ttl = request.ttl;
    pinger.tos = request.tos;
    pinger.payloadSize = request.payloadSize;
    pinger.timeoutMs = request.timeoutMs;
    pinger.dontFragment = request.dontFragment;
    if (!pinger.OpenRaw()) Fail("could not open a raw ICMP socket");
    DropOrFail();
    Answer("ready");
    std::string line;
    for (int i = 0; i < request.count; ++i) {
        if (!input.Next(line, kNextEchoWaitMs)) return 0;
        if (line != "echo") {
            Answer("refused only echo follows an echo request");
            return kRefused;
        }
        Answer(pinger.EchoOnce() ? "reply" : "no-reply");
    }
    return 0;
}

}  // namespace

int main() {
    // Nothing of the caller's reaches this process: no environment, no descriptor beyond the
    // pipe, and no capability beyond the two network ones.
    clearenv();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    signal(SIGPIPE, SIG_IGN);
    if (close_range(3, ~0U, 0) != 0) {
        if (errno != ENOSYS) _exit(kFailed);
        for (long fd = 3, end = sysconf(_SC_OPEN_MAX); fd < end; ++fd) close(static_cast<int>(fd));
    }
    if (!KeepOnlyNetworkCapabilities()) Fail("could not limit its capabilities");

    ProbeLineReader input(0);
    std::string line;
    if (!input.Next(line, kRequestWaitMs)) return kRefused;
    ProbeRequest request;
    const std::string refusal = ParseProbeRequest(
        line, request, [](const std::string& name) { return if_nametoindex(name.c_str()) != 0; });
    if (!refusal.empty()) {
        Answer("refused " + refusal);
        return kRefused;
    }
    switch (request.kind) {
        case ProbeKind::Check:
            return Check();
        case ProbeKind::Discover:
            return Discover(request);
        case ProbeKind::DhcpProbe:
            return ProbeDhcp(request);
        case ProbeKind::Echo:
            return Echo(request, input);
    }
    return kRefused;
}
