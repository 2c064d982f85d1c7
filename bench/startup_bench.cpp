// Time from process start to the first page painted: the wizard against a minimal Qt dialog
// program. Both run on the offscreen platform and report their first paint on stderr. The two
// starts alternate, so a machine that gets busier half-way loads both alike; the report is the
// median of each and the median of the per-pair ratios.
// Run it in the lab: scripts/lab run dhcp-open -- build/bin/startup_bench [PAIRS [WIZARD]]

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

namespace {

std::string g_folder;

// Starts program, waits for its first-paint line, and returns the seconds it took (-1 when it
// never painted).
double TimeToFirstPaint(const std::string& program) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", g_folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
        setenv("QARVEL_MODAL_ANSWERS", "", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string seen;
    char buffer[256];
    ssize_t n;
    while (seen.find("event: welcome-painted") == std::string::npos &&
           (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        seen.append(buffer, static_cast<std::size_t>(n));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(pipeFds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return seen.find("event: welcome-painted") == std::string::npos ? -1 : seconds;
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
