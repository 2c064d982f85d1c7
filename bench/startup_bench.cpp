// Time from process start to the first page painted: the wizard against a minimal Qt dialog
// program. Both run on the offscreen platform and report their first paint on stderr. The two
// starts alternate, so a machine that gets busier half-way loads both alike; the report is the
// median of each and the median of the per-pair ratios.
// Run it in the lab: scripts/lab run dhcp-open -- build/bin/startup_bench [PAIRS [WIZARD]]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/first_paint.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

namespace {

std::string g_folder;

// Seconds from the start of program to its first paint; -1 when it never painted.
double TimeToFirstPaint(const std::string& program) {
    return qarvel::bench::StartToFirstPaint(program, g_folder).seconds;
}

}  // namespace

using qarvel::bench::Median;

int main(int argc, char** argv) {
    qarvel::test::RequireLab();
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    char pattern[] = "/tmp/qarvel-startup-XXXXXX";
    g_folder = mkdtemp(pattern);
    std::filesystem::create_directories(g_folder + "/config");
    // Another build's wizard may be named, to set two builds side by side in one run.
    const std::string wizard =
        argc > 2 ? std::string(argv[2]) : qarvel::test::BinaryDirectory() + "/qarvel-wizard";
    const std::string dialog = qarvel::test::BinaryDirectory() + "/min_dialog";

    // One start of each first, unmeasured, so both find their files in the page cache.
    TimeToFirstPaint(wizard);
    TimeToFirstPaint(dialog);
    std::vector<double> wizardTimes, dialogTimes, ratios;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which one goes first, so neither always follows the other's exit.
        const bool wizardFirst = i % 2 == 0;
        const double first = TimeToFirstPaint(wizardFirst ? wizard : dialog);
        const double second = TimeToFirstPaint(wizardFirst ? dialog : wizard);
        const double w = wizardFirst ? first : second;
        const double d = wizardFirst ? second : first;
        if (w < 0 || d < 0) {
            std::fprintf(stderr, "startup_bench: a program did not paint\n");
            std::filesystem::remove_all(g_folder);
            return 1;
        }
        wizardTimes.push_back(w);
        dialogTimes.push_back(d);
        ratios.push_back(w / d);
    }
    std::filesystem::remove_all(g_folder);
    std::printf(
        "first paint, median of %d interleaved pairs: wizard %.1f ms, bare dialog %.1f ms, "
        "ratio %.3f\n",
        pairs, Median(wizardTimes) * 1000, Median(dialogTimes) * 1000, Median(ratios));
    return 0;
}
