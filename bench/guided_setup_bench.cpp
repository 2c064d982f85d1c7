// The whole guided setup in the lab: the wizard walks it by itself (its tour) against the
// simulated router with a PPPoE provider, from Next on the connectivity page to the finish
// page. Each run reports the time that path took against the waits the pages take on
// purpose on it (the step pauses, the router's 25-second restart, the ping intervals), as a
// ratio, and the wizard's peak resident memory against the bare dialog's (min_dialog, to its
// first paint), each run followed by one of the dialog. The tour walks without taking its
// pictures. Medians over the runs.
// Run it in the lab: scripts/lab run isp-pppoe -- build/bin/guided_setup_bench [RUNS]

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/first_paint.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

namespace {

struct Run {
    double pathSeconds = 0;
    double waitSeconds = 0;
    long peakKiB = 0;
};

// One tour of the wizard; false when it did not reach the finish page.
bool TourOnce(const std::string& folder, Run& run) {
    // The tour walks without its pictures: grabbing and encoding them is no user's work.
    qarvel::test::ChildProcess wizard(
        {.argv = {qarvel::test::BinaryDirectory() + "/qarvel-wizard"},
         .env = {{"QT_QPA_PLATFORM", "offscreen"},
                 {"XDG_RUNTIME_DIR", folder},
                 {"XDG_CONFIG_HOME", folder + "/config"},
                 {"QARVEL_TOUR_DIR", folder + "/tour"},
                 {"QARVEL_TOUR_PICTURES", "no"},
                 {"QARVEL_TOUR_WAN", "pppoe"},
                 {"QARVEL_TOUR_USER", "alice@isp"},
                 {"QARVEL_TOUR_PASSWORD", "pppoe-secret"}},
         .out = qarvel::test::ChildSpec::Sink::Pipe});
    const std::string out = wizard.Read();
    rusage usage{};
    wizard.Wait(&usage);
    run.peakKiB = usage.ru_maxrss;
    const auto at = out.find("tour: guided path ");
    return at != std::string::npos &&
           std::sscanf(out.c_str() + at, "tour: guided path %lf s, requested waits %lf s",
                       &run.pathSeconds, &run.waitSeconds) == 2 &&
           run.waitSeconds > 0;
}

// The bare dialog's peak resident memory, from its start to its first paint; -1 when it
// never painted.
long DialogPeakKiB(const std::string& folder) {
    const qarvel::bench::FirstPaint run =
        qarvel::bench::StartToFirstPaint(qarvel::test::BinaryDirectory() + "/min_dialog", folder);
    return run.seconds < 0 ? -1 : run.peakKiB;
}

}  // namespace

using qarvel::bench::Median;

int main(int argc, char** argv) {
    qarvel::test::RequireLab();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/qarvel-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::vector<double> ratios, paths, waits, memoryRatios;
    std::vector<long> peaks, dialogPeaks;
    for (int i = 0; i < runs; ++i) {
        // Each run starts from the router's factory state.
        Run run;
        if (!qarvel::test::UseScenario("isp-pppoe") || !TourOnce(folder, run)) {
            std::fprintf(stderr, "run %d: the tour did not reach the finish page\n", i + 1);
            std::filesystem::remove_all(folder);
            return 1;
        }
        const long dialogPeak = DialogPeakKiB(folder);
        if (dialogPeak <= 0) {
            std::fprintf(stderr, "run %d: the bare dialog did not paint\n", i + 1);
            std::filesystem::remove_all(folder);
            return 1;
        }
        std::printf(
            "run %d: path %.2f s, requested waits %.2f s, ratio %.3f, peak RSS %ld KiB "
            "(bare dialog %ld KiB, ratio %.3f)\n",
            i + 1, run.pathSeconds, run.waitSeconds, run.pathSeconds / run.waitSeconds, run.peakKiB,
            dialogPeak, static_cast<double>(run.peakKiB) / dialogPeak);
        std::fflush(stdout);
        ratios.push_back(run.pathSeconds / run.waitSeconds);
        paths.push_back(run.pathSeconds);
        waits.push_back(run.waitSeconds);
        peaks.push_back(run.peakKiB);
        dialogPeaks.push_back(dialogPeak);
        memoryRatios.push_back(static_cast<double>(run.peakKiB) / dialogPeak);
    }
    std::printf(
        "median over %d runs: path %.2f s, requested waits %.2f s, ratio %.3f, "
        "peak RSS %ld KiB (max %ld KiB) against the bare dialog's %ld KiB, ratio %.3f\n",
        runs, Median(paths), Median(waits), Median(ratios), Median(peaks),
        *std::max_element(peaks.begin(), peaks.end()), Median(dialogPeaks), Median(memoryRatios));
    std::filesystem::remove_all(folder);
    return 0;
}
