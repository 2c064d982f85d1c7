// Time of FindRouter plus LoginRouter against the simulated router, in the lab:
//   scripts/lab run dhcp-open -- build/bin/find_login_bench
// The floor is one broadcast round trip and two HTTP exchanges on a veth link.

#include <benchmark/benchmark.h>

#include "pcnet/net_probe.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "tests/support/lab.h"

using namespace qarvel;

static void BM_FindRouterAndLogin(benchmark::State& state) {
    ResetSettings();
    for (auto _ : state) {
        std::string address;
        if (!FindRouter(DiscoverRouter, g_settings.routerAddressBytes, address,
                        g_settings.routerPort)) {
            state.SkipWithError("router not found");
            break;
        }
        if (!LoginRouter(address, g_settings.routerPort, g_settings.loginUser.str(),
                         g_settings.loginPassword.str())) {
            state.SkipWithError("login refused");
            break;
        }
    }
}
BENCHMARK(BM_FindRouterAndLogin)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qarvel::test::RequireLab();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
