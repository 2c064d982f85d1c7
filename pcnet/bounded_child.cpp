/*
 * Runs a callable in a forked child and brings its string back through a pipe. The child puts
 * limits on itself, runs the work, writes the answer and exits; the parent reads in short polls,
 * serving window messages in between, until the pipe closes or the deadline passes. The exit
 * status, collected last, decides whether the bytes read count as an answer.
 */
#include "pcnet/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/message_pump.h"

namespace qarvel {
namespace {

// The process's address space now, in bytes; 0 when it cannot be told.
std::size_t AddressSpaceNow() {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file) return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(file, "%lu", &pages);
    std::fclose(file);
    // The first number in statm is the total size in pages: 5000 pages of 4096 bytes give
    // 20,480,000.
    return read == 1 ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

[[noreturn]] void RunChild(const std::function<std::string()>& work, const ChildBounds& bounds,
                           int out) {
    // Should the caller go, or the deadline pass unseen, the system ends the child.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(static_cast<unsigned>(bounds.deadlineMs / 1000 + 2));
    // RLIMIT_AS counts what is already mapped, including what fork copied, so the allowance goes
    // on top of the present size. With the size unknown (0), no cap is set.
    if (const std::size_t now = AddressSpaceNow(); now > 0) {
        const rlimit cap{now + bounds.memoryBytes, now + bounds.memoryBytes};
        setrlimit(RLIMIT_AS, &cap);
    }
    std::string answer;
    // A bad_alloc caused by the memory cap is caught here too and becomes exit status 1, which the
    // parent turns into nullopt.
    try {
        answer = work();
    } catch (...) {
        _exit(1);
    }
    if (answer.size() > bounds.answerBytes) answer.resize(bounds.answerBytes);
    for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = write(out, answer.data() + sent, answer.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(1);
        sent += static_cast<std::size_t>(n);
    }
    _exit(0);
}

}  // namespace

std::optional<std::string> RunBounded(const std::function<std::string()>& work,
                                      const ChildBounds& bounds) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(ends[0]);
        RunChild(work, bounds, ends[1]);
    }
    // While the parent held a write end, read could never return 0, and every run would last until
    // the deadline.
    close(ends[1]);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounds.deadlineMs);
    std::string answer;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{ends[0], POLLIN, 0};
        // Short slices, so that the window is served while the child works.
        const int ready = poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char buffer[1024];
            const ssize_t n = read(ends[0], buffer, sizeof buffer);
            if (n > 0 && answer.size() < bounds.answerBytes)
                answer.append(buffer, static_cast<std::size_t>(n));
            if (n == 0) ended = true;
            if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        }
        PumpOneMessage();
    }
    close(ends[0]);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of pipe alone proves nothing: a child ended by its alarm or exiting with 1 closes it as
    // well.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    if (answer.size() > bounds.answerBytes) answer.resize(bounds.answerBytes);
    return answer;
}

}  // namespace qarvel
