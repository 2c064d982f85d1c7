// qarvel-cli against what its commands must spend in any case. find and status: the program,
// started as a user starts it, against the same command run inside this process (the same
// requests and round trips, without the program's start, options, language module and output),
// the two alternating. setup (PPPoE, the router's restart included): the time the program took
// against the waits it asked for on purpose (the restart, the ping intervals, the pauses between
// reads), which it reports with QARVEL_REPORT_WAITS. Medians over the runs.
// Run it in the lab: scripts/lab run isp-pppoe -- build/bin/cli_bench [RUNS [SETUP_RUNS]]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "cli/commands.h"
#include "pcnet/ping.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The program run once; its seconds, or -1 when it failed.
double ProgramOnce(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::BinaryDirectory() + "/qarvel-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = Clock::now();
    test::ChildProcess cli({.argv = argv,
                            .out = test::ChildSpec::Sink::Null,
                            .err = test::ChildSpec::Sink::Null,
                            .nullInput = true});
    return cli.Wait() == 0 ? Seconds(start) : -1;
}

// The command inside this process; its seconds, or -1 when it failed.
double InProcessOnce(const std::string& command) {
    cli::CliOptions options;
    options.command = command;
    SequenceHooks hooks;
    hooks.ping = Ping;
    cli::CommandContext context{.options = options, .secrets = {}, .hooks = hooks, .ask = {}};
    const auto start = Clock::now();
    return cli::RunCommand(context).exit == cli::Exit::Done ? Seconds(start) : -1;
}

// setup as a user runs it: its milliseconds and the waits it asked for; false when it failed.
bool SetupOnce(double& tookMs, double& waitedMs) {
    test::ChildProcess cli({.argv = {test::BinaryDirectory() + "/qarvel-cli", "setup", "--wan",
                                     "pppoe", "--user", "alice@isp", "--secrets-stdin"},
                            .env = {{"QARVEL_REPORT_WAITS", "1"}},
                            .out = test::ChildSpec::Sink::Null,
                            .err = test::ChildSpec::Sink::Pipe,
                            .input = "wan.password:pppoe-secret\n"});
    const std::string err = cli.Read();
    return cli.Wait() == 0 && bench::ReportedWaits(err, tookMs, waitedMs) && waitedMs > 0;
}

}  // namespace

using bench::Median;

int main(int argc, char** argv) {
    test::RequireLab();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int setupRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    if (!test::UseScenario("isp-pppoe")) return 1;

    for (const char* command : {"find", "status"}) {
        std::vector<double> program, inProcess, ratios;
        for (int i = 0; i < runs; ++i) {
            const double p = ProgramOnce({command});
            const double q = InProcessOnce(command);
            if (p < 0 || q < 0) {
                std::fprintf(stderr, "cli_bench: %s failed\n", command);
                return 1;
            }
            program.push_back(p);
            inProcess.push_back(q);
            ratios.push_back(p / q);
        }
        std::printf("%-6s program %.1f ms, its requests in process %.1f ms, ratio %.3f (median of %d)\n",
                    command, Median(program) * 1000, Median(inProcess) * 1000, Median(ratios), runs);
    }

    std::vector<double> took, waited, ratios;
    for (int i = 0; i < setupRuns; ++i) {
        double t = 0, w = 0;
        // Each run starts from the router's factory state.
        if (!test::UseScenario("isp-pppoe") || !SetupOnce(t, w)) {
            std::fprintf(stderr, "cli_bench: setup failed\n");
            return 1;
        }
        took.push_back(t);
        waited.push_back(w);
        ratios.push_back(t / w);
    }
    if (setupRuns > 0)
        std::printf("setup  %.2f s against requested waits %.2f s, ratio %.4f (median of %d)\n",
                    Median(took) / 1000, Median(waited) / 1000, Median(ratios), setupRuns);
    return 0;
}
