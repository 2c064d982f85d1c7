// The watch over time, measured: the monitor's CPU time per sample and its peak memory against
// a bare shell loop that sleeps the same interval (in the lab: it sends), the history's growth
// per day at the default interval, and what `qarvel-cli history` reads over 90 days of samples
// (about 1.5 million a link, generated) against the same reading of an empty history.
//
//   build/bin/monitor_bench history             # anywhere: no network
//   scripts/lab run dhcp-open -- build/bin/monitor_bench monitor

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "setup/history_store.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using Clock = std::chrono::steady_clock;

namespace {

// 64-bit on purpose: kDays * kDayMs is 7,776,000,000, more than a 32-bit int holds, and this
// operand makes the whole product 64-bit.
constexpr int64_t kDayMs = 86400000;
constexpr int kDays = 90;
constexpr int kIntervalMs = 5000;

// 90 days of samples at 5 s for every link, an outage a day, written straight into the file;
// the writer that opens it next sums the hours as it does for any history.
bool Generate(const std::string& folder, int64_t now) {
    {
        // The SQL below drops and fills tables it does not create, so a writer has to lay down the
        // schema first. The inner scope ends that store before the raw connection opens the same
        // file.
        HistoryStore store;
        if (store.Open(folder, true) != HistoryStore::Opened::Ok) return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/history.sqlite").c_str(), &db) != SQLITE_OK) return false;
    const std::string from = std::to_string(now - kDays * kDayMs);
    // t steps from 90 days ago to now by 5000 ms, and the cross join with l gives each instant one
    // row per link. The check fails when the second is a multiple of 997, roughly one sample in
    // 997. A base of 0 leaves the time NULL, since the CASE has no ELSE; 'router' cycles through 1
    // to 13 and 'internet' through 20 to 32. The outages, a minute each, start at the same time of
    // day, and the last starts one day before now, which makes 90. One transaction with
    // synchronous off spares a disk sync per insert.
    const std::string sql =
        "PRAGMA synchronous=OFF; BEGIN; DROP TABLE hours; DROP TABLE trips;"
        "WITH RECURSIVE t(ms) AS (SELECT " + from + " UNION ALL SELECT ms + " + std::to_string(kIntervalMs) +
        " FROM t WHERE ms < " + std::to_string(now) + "),"
        " l(link, base) AS (VALUES('pc', 0), ('router', 1), ('wan', 0), ('gateway', 9), ('dns', 0), ('internet', 20))"
        " INSERT INTO samples SELECT ms, link, (ms / 1000) % 997 != 0, CASE WHEN base > 0 THEN base + (ms / 5000) % 13"
        " END FROM t, l;"
        "INSERT INTO outages(link, cause, start_ms, end_ms, end_reason) SELECT 'gateway', 'provider-gateway-silent',"
        " ms, ms + 60000, 'came-back' FROM (WITH RECURSIVE d(ms) AS (SELECT " + from +
        " UNION ALL SELECT ms + 86400000 FROM d WHERE ms < " + std::to_string(now - kDayMs) + ") SELECT ms FROM d);"
        "COMMIT;";
    char* error = nullptr;
    // sqlite3_exec stops at the first statement that fails, so COMMIT is then not reached and
    // closing the connection rolls the inserts back. On success error stays null, which
    // sqlite3_free accepts.
    const bool done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!done) std::fprintf(stderr, "monitor_bench: %s\n", error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(db);
    HistoryStore store;  // the hours summed
    // Summing here counts towards the generation time, not towards the first measured read.
    return done && store.Open(folder, true) == HistoryStore::Opened::Ok;
}

// What `history --since 90d` reads.
double ReadHistoryMs(const std::string& folder, int64_t now) {
    // Started before the store exists, so opening the database is part of the figure; the check of
    // the results comes after the clock has stopped.
    const auto start = Clock::now();
    HistoryStore store;
    store.Open(folder, false);
    const int64_t since = now - kDays * kDayMs;
    const auto outages = store.Outages(since);
    const auto figures = store.Figures(since);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // An empty outage list is accepted only when the first figure counts no checks, as in the
    // empty history. A miss is only reported; the time is still returned.
    if (figures.empty() || (outages.empty() && figures[0].checks > 0)) std::fprintf(stderr, "monitor_bench: no figures\n");
    return ms;
}

int BenchHistory() {
    char pattern[] = "/tmp/qarvel-bench-history-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string full = root + "/full", empty = root + "/empty";
    // Taken once and passed to the generator and every read, so all of them work on the same
    // 90-day window.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto made = Clock::now();
    if (!Generate(full, now)) return 1;
    {
        HistoryStore store;
        store.Open(empty, true);
    }
    const double generatedS = std::chrono::duration<double>(Clock::now() - made).count();
    const auto size = std::filesystem::file_size(full + "/history.sqlite");
    std::vector<double> fullMs, emptyMs;
    // The two reads alternate, so a change in the machine's load falls on both histories.
    for (int run = 0; run < 15; ++run) {
        fullMs.push_back(ReadHistoryMs(full, now));
        emptyMs.push_back(ReadHistoryMs(empty, now));
    }
    const double a = bench::Median(fullMs), b = bench::Median(emptyMs);
    // Rows a link: 90 * 86,400,000 / 5000 = 1,555,200.
    std::printf("history over %d days at %d s (%lld rows a link, generated in %.0f s):\n", kDays, kIntervalMs / 1000,
                static_cast<long long>(kDays * kDayMs / kIntervalMs), generatedS);
    std::printf("  read: %.1f ms (median of 15), empty history %.2f ms, ratio %.0f\n", a, b, a / b);
    // The size is that of the whole database file, so the outages and summed hours count in the
    // daily growth too.
    std::printf("  file: %.1f MiB, %.2f MiB a day at the default interval\n", size / 1048576.0,
                size / 1048576.0 / kDays);
    std::filesystem::remove_all(root);
    return 0;
}

struct Used {
    double cpuMs = 0;
    long peakKiB = 0;
};

// Runs argv to its end and returns its user plus system CPU time and its peak resident size, which
// Linux gives in KiB. The state folder is pointed at the caller's temporary one, and output is
// discarded.
Used RunAndMeasure(const std::vector<std::string>& argv, const std::string& state) {
    test::ChildProcess child({.argv = argv,
                              .env = {{"XDG_STATE_HOME", state}, {"LC_ALL", "C.UTF-8"}},
                              .out = test::ChildSpec::Sink::Null,
                              .err = test::ChildSpec::Sink::Null,
                              .nullInput = true});
    rusage usage{};
    child.Wait(&usage);
    // Seconds and microseconds to milliseconds: 1 s and 250,000 us give 1250.
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
}

int BenchMonitor() {
    test::RequireLab();
    // Each run lasts about 30 s, so three pairs take about three minutes.
    constexpr int kInterval = 1, kSamples = 30;
    char pattern[] = "/tmp/qarvel-bench-monitor-XXXXXX";
    const std::string state = mkdtemp(pattern);
    const std::string cli = test::BinaryDirectory() + "/qarvel-cli";
    // Counts i from 0 to 29, one sleep each, to last as long as the monitor's --duration.
    const std::string loop = "i=0; while [ $i -lt " + std::to_string(kSamples) + " ]; do sleep " +
                             std::to_string(kInterval) + "; i=$((i+1)); done";
    std::vector<double> monitorCpu, loopCpu;
    std::vector<long> monitorPeak, loopPeak;
    for (int run = 0; run < 3; ++run) {
        const Used monitor = RunAndMeasure({cli, "monitor", "--interval", std::to_string(kInterval), "--duration",
                                            std::to_string(kSamples * kInterval) + "s"},
                                           state);
        const Used bare = RunAndMeasure({"/bin/sh", "-c", loop}, state);
        // Divided by the planned number of samples, not a counted one; the cost of starting the
        // process is spread over them as well.
        monitorCpu.push_back(monitor.cpuMs / kSamples);
        loopCpu.push_back(bare.cpuMs / kSamples);
        monitorPeak.push_back(monitor.peakKiB);
        loopPeak.push_back(bare.peakKiB);
    }
    const double a = bench::Median(monitorCpu), b = bench::Median(loopCpu);
    std::printf("monitor at %d s, %d samples a run, medians of 3 runs alternating with a shell sleep loop:\n",
                kInterval, kSamples);
    // A loop whose CPU time reads as zero prints a ratio of 0.0 instead of dividing by zero.
    std::printf("  CPU a sample: %.2f ms, sleep loop %.2f ms, ratio %.1f\n", a, b, b > 0 ? a / b : 0.0);
    // The peaks are whole numbers; without the cast 9000 / 2000 would print as 4.0, not 4.5.
    std::printf("  peak RSS: %ld KiB, sleep loop %ld KiB, ratio %.1f\n", bench::Median(monitorPeak),
                bench::Median(loopPeak), static_cast<double>(bench::Median(monitorPeak)) / bench::Median(loopPeak));
    std::filesystem::remove_all(state);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument it runs the history measurement, the one that needs no lab. An unknown word
    // exits with 2, apart from the 1 of a failed generation.
    const std::string what = argc > 1 ? argv[1] : "history";
    if (what == "history") return BenchHistory();
    if (what == "monitor") return BenchMonitor();
    std::fprintf(stderr, "usage: monitor_bench history | monitor\n");
    return 2;
}
