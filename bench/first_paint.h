#pragma once
// One start of a program to the first paint of its first page: the wizard or the bare dialog,
// each on the offscreen platform with a profile in folder, reporting "event: welcome-painted"
// on stderr. The time it took and the peak resident memory until then; the program is ended.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace qarvel::bench {

struct FirstPaint {
    double seconds = -1;  // -1: it never painted
    long peakKiB = 0;
};

inline FirstPaint StartToFirstPaint(const std::string& program, const std::string& folder) {
    FirstPaint result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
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
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    if (seen.find("event: welcome-painted") == std::string::npos) return result;
    result.seconds = seconds;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

}  // namespace qarvel::bench
