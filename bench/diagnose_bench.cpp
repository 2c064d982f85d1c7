// qarvel-cli diagnose over the whole chain against the waits it must take: the pause before the
// first check, and every time-out that runs out (an unanswered echo of the path MTU search, the
// windows of a search nobody answers), which the program reports with QARVEL_REPORT_WAITS. Per
// scenario: a chain that works, a path MTU black hole, a router of another make over UPnP. Also
// the echo requests the path MTU search took. Medians over the runs.
// Run it in the lab: scripts/lab run dhcp-open -- build/bin/diagnose_bench [RUNS]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "setup/diagnosis.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;

namespace {

struct Run {
    double tookMs = 0, waitedMs = 0;
    int mtuProbes = -1;  // -1: no path MTU search
};

bool DiagnoseOnce(Run& run) {
    const std::string errFile = "/tmp/diagnose_bench." + std::to_string(getpid());
    test::ChildProcess cli({.argv = {test::BinaryDirectory() + "/qarvel-cli", "diagnose", "--json"},
                            .env = {{"QARVEL_REPORT_WAITS", "1"}},
                            .out = test::ChildSpec::Sink::Pipe,
                            .err = test::ChildSpec::Sink::File,
                            .errFile = errFile,
                            .nullInput = true});
    const std::string out = cli.Read();
    cli.Wait();
    std::ifstream in(errFile);
    std::stringstream err;
    err << in.rdbuf();
    unlink(errFile.c_str());
    if (!bench::ReportedWaits(err.str(), run.tookMs, run.waitedMs)) return false;
    const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
    if (document.is_discarded()) return false;
    if (document.value("cause", nlohmann::json()) == "path-mtu-black-hole")
        run.mtuProbes = document["cause_detail"]["probes"].get<int>();
    return true;
}

}  // namespace

using bench::Median;

int main(int argc, char** argv) {
    test::RequireLab();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    for (const char* scenario : {"dhcp-open", "mtu-black-hole", "other-make"}) {
        if (!test::UseScenario(scenario)) return 1;
        std::vector<double> took, waited, excess, ratios;
        int mostProbes = -1;
        for (int i = 0; i < runs; ++i) {
            Run run;
            if (!DiagnoseOnce(run)) {
                std::fprintf(stderr, "diagnose_bench: diagnose failed in %s\n", scenario);
                return 1;
            }
            took.push_back(run.tookMs);
            waited.push_back(run.waitedMs);
            excess.push_back(run.tookMs - run.waitedMs);
            ratios.push_back(run.waitedMs > 0 ? run.tookMs / run.waitedMs : 0);
            mostProbes = std::max(mostProbes, run.mtuProbes);
        }
        std::printf("%-15s took %.0f ms against requested waits %.0f ms: %+.0f ms, ratio %.3f "
                    "(median of %d)",
                    scenario, Median(took), Median(waited), Median(excess), Median(ratios), runs);
        if (mostProbes >= 0)
            std::printf("; path MTU search %d echo requests at most (limit %d)", mostProbes,
                        kMaxMtuProbes);
        std::printf("\n");
    }
    return 0;
}
