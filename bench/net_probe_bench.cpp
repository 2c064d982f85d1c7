// What going through the network helper costs: the router's discovery exchange and one ping
// of the router, each through qarvel-netprobe (a process started, its request checked, its
// sockets opened, its capabilities dropped) against the same exchange done in this process
// (which needs root, as in the lab). The two alternate; the report is the median of each and
// of their ratio. In the lab:
//   scripts/lab run dhcp-open -- build/bin/net_probe_bench [RUNS]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/bench_stats.h"
#include "pcnet/icmp_pinger.h"
#include "pcnet/net_probe.h"
#include "router/broadcast_datagrams.h"
#include "router/udp_endpoint.h"
#include "tests/support/lab.h"

using namespace qarvel;

namespace {

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The helper's own exchange, here.
bool DiscoverInProcess() {
    UdpEndpoint endpoint;
    endpoint.SetDevice("pc0");
    endpoint.SetAddress("255.255.255.255");
    endpoint.SetRemotePort(kDhcpServerPort);
    endpoint.SetLocalPort(kDhcpClientPort);
    if (!endpoint.OpenBound()) return false;
    const auto datagram = BuildDiscoveryDatagram();
    endpoint.SetPayload(datagram.data(), datagram.size());
    return endpoint.SendTo(1) && endpoint.Receive(1, 0);
}

bool DiscoverThroughHelper() {
    uint8_t address[4];
    return DiscoverRouter(address, "pc0");
}

bool PingInProcess() {
    IcmpPinger pinger;
    pinger.target = "192.168.123.254";
    return pinger.OpenRaw() && pinger.EchoOnce();
}

bool PingThroughHelper() {
    NetProbe helper;
    return helper.Start(EchoRequest("192.168.123.254", 1)) &&
           helper.Next(kHelperSlackMs).kind == ProbeAnswerKind::Ready && helper.SendLine("echo") &&
           helper.Next(kHelperSlackMs + 1000).kind == ProbeAnswerKind::Reply;
}

template <class Helper, class Own>
void Compare(const char* what, int runs, Helper helper, Own own) {
    std::vector<double> helperMs, ownMs, ratios;
    for (int i = 0; i < runs; ++i) {
        double a = 0, b = 0;
        // Which goes first alternates too.
        for (int turn = 0; turn < 2; ++turn) {
            const bool helperTurn = (turn == 0) == (i % 2 == 0);
            const double start = NowMs();
            if (!(helperTurn ? helper() : own())) {
                std::fprintf(stderr, "%s: the exchange failed\n", what);
                std::exit(1);
            }
            (helperTurn ? a : b) = NowMs() - start;
        }
        helperMs.push_back(a);
        ownMs.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf(
        "%-10s through the helper %7.3f ms, in this process %7.3f ms, ratio %.2f (%d runs)\n", what,
        bench::Median(helperMs), bench::Median(ownMs), bench::Median(ratios), runs);
}

}  // namespace

int main(int argc, char** argv) {
    test::RequireLab();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
    Compare("discovery", runs, DiscoverThroughHelper, DiscoverInProcess);
    Compare("ping", runs, PingThroughHelper, PingInProcess);
    return 0;
}
