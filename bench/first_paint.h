#pragma once
// One start of a program to the first paint of its first page: the wizard or the bare dialog,
// each on the offscreen platform with a profile in folder, reporting "event: welcome-painted"
// on stderr. The time it took and the peak resident memory until then; the program is ended.

#include <chrono>
#include <string>

#include "tests/support/child_process.h"

namespace qarvel::bench {

struct FirstPaint {
    double seconds = -1;  // -1: it never painted
    long peakKiB = 0;
};

inline FirstPaint StartToFirstPaint(const std::string& program, const std::string& folder) {
    constexpr std::string_view kPainted = "event: welcome-painted";
    FirstPaint result;
    const auto start = std::chrono::steady_clock::now();
    test::ChildProcess child({.argv = {program},
                              .env = {{"QT_QPA_PLATFORM", "offscreen"},
                                      {"XDG_RUNTIME_DIR", folder},
                                      {"XDG_CONFIG_HOME", folder + "/config"},
                                      {"QARVEL_MODAL_ANSWERS", ""}},
                              .err = test::ChildSpec::Sink::Pipe});
    const std::string seen = child.Read(kPainted);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    child.Terminate(&usage);
    if (seen.find(kPainted) == std::string::npos) return result;
    result.seconds = seconds;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

}  // namespace qarvel::bench
