#pragma once
// A program that a test or a benchmark starts: its arguments, the variables it gets on top of
// the caller's, and where its standard output and error go. Ended (SIGTERM) and reaped with the
// object.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qarvel::test {

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] a path, or a name looked up in PATH
    std::vector<std::pair<std::string, std::string>> env = {};
    // Where standard output and standard error go; at most one of them to the pipe.
    enum class Sink { Inherit, Null, Pipe, File };
    Sink out = Sink::Inherit;
    Sink err = Sink::Inherit;
    std::string errFile = {};  // Sink::File
    bool nullInput = false;
    // Standard input's whole text, when given (at most a pipe's buffer, 64 KiB).
    std::string input = {};
    // Or a descriptor of the caller's (a pipe it keeps open, so the program waits for input).
    int inputFd = -1;
};

class ChildProcess {
  public:
    explicit ChildProcess(const ChildSpec& spec);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The pipe's text up to its end, or up to and with the first line that starts with
    // marker (non-empty) while the program goes on. The pipe is closed afterwards: what the
    // program writes there later goes nowhere.
    std::string Read(std::string_view marker = {});
    // Waits for the end: the exit code, 128 + the signal for a killed program, -1 when there
    // is none. usage, when given, gets what the program used (its peak memory).
    int Wait(rusage* usage = nullptr);
    // The same within limit; -1 while it still runs.
    int WaitFor(std::chrono::milliseconds limit);
    // SIGTERM, then the wait.
    int Terminate(rusage* usage = nullptr);

  private:
    pid_t m_pid = -1;
    int m_pipe = -1;
};

}  // namespace qarvel::test
