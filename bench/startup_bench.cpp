// Time from process start to the first page painted: the wizard against a minimal Qt dialog
// program. Both run on the offscreen platform and report their first paint on stderr.
// Run it in the lab: scripts/lab run dhcp-open -- build/bin/startup_bench

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

namespace {

std::string g_folder;

// Starts program, waits for its first-paint line, and returns the seconds it took.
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
    return seconds;
}

void Measure(benchmark::State& state, const char* name) {
    const std::string program = qarvel::test::BinaryDirectory() + "/" + name;
    for (auto _ : state) {
        const double seconds = TimeToFirstPaint(program);
        if (seconds < 0) state.SkipWithError("could not start");
        state.SetIterationTime(seconds);
    }
}

void BM_WizardFirstPaint(benchmark::State& state) {
    Measure(state, "qarvel-wizard");
}
void BM_MinimalDialogFirstPaint(benchmark::State& state) {
    Measure(state, "min_dialog");
}

BENCHMARK(BM_WizardFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MinimalDialogFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    qarvel::test::RequireLab();
    char pattern[] = "/tmp/qarvel-startup-XXXXXX";
    g_folder = mkdtemp(pattern);
    std::filesystem::create_directories(g_folder + "/config");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(g_folder);
    return 0;
}
