/*
 * Starts a program with chosen streams, environment and input, then collects its output and exit
 * code. The constructor forks, and the parent keeps the process id and the read end of the output
 * pipe, each set to -1 once used up. Output is to be read before the blocking wait, which closes
 * the pipe and would not return while the child is stuck writing to a full one.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace qarvel::test {
namespace {

// A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, becomes 143.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// In the child: the stream to its sink.
void Redirect(int stream, ChildSpec::Sink sink, int pipeEnd, const std::string& file) {
    int target = -1;
    switch (sink) {
        case ChildSpec::Sink::Inherit:
            return;
        case ChildSpec::Sink::Null:
            target = open("/dev/null", O_WRONLY);
            break;
        case ChildSpec::Sink::Pipe:
            target = pipeEnd;
            break;
        case ChildSpec::Sink::File:
            target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            break;
    }
    // The copy made by dup2 lacks the close-on-exec flag, so it survives execvp while the original
    // pipe end closes.
    if (target >= 0) dup2(target, stream);
}

}  // namespace

ChildProcess::ChildProcess(const ChildSpec& spec) {
    const bool piped = spec.out == ChildSpec::Sink::Pipe || spec.err == ChildSpec::Sink::Pipe;
    int fds[2] = {-1, -1};
    if (spec.argv.empty() || (piped && pipe2(fds, O_CLOEXEC) != 0)) return;
    // The input waits in a pipe of its own, already ended.
    int input[2] = {-1, -1};
    if (!spec.input.empty() && pipe2(input, O_CLOEXEC) == 0) {
        // Written before the fork, when nobody reads yet, so the input must fit the pipe's buffer.
        const ssize_t written = write(input[1], spec.input.data(), spec.input.size());
        close(input[1]);
        if (written != static_cast<ssize_t>(spec.input.size())) {
            close(input[0]);
            input[0] = -1;
        }
    }
    m_pid = fork();
    if (m_pid == 0) {
        // Later calls replace earlier ones: inputFd wins over input, and input over nullInput.
        if (spec.nullInput) dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        if (input[0] >= 0) dup2(input[0], STDIN_FILENO);
        if (spec.inputFd >= 0) dup2(spec.inputFd, STDIN_FILENO);
        Redirect(STDOUT_FILENO, spec.out, fds[1], spec.errFile);
        Redirect(STDERR_FILENO, spec.err, fds[1], spec.errFile);
        // Added to the inherited environment; of two entries with one name, the later wins.
        for (const auto& [name, value] : spec.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : spec.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (input[0] >= 0) close(input[0]);
    if (piped) {
        // With this write end left open, Read would never see the end of the output.
        close(fds[1]);
        m_pipe = m_pid > 0 ? fds[0] : (close(fds[0]), -1);
    }
}

ChildProcess::~ChildProcess() {
    Terminate();
}

std::string ChildProcess::Read(std::string_view marker) {
    std::string text;
    char buffer[4096];
    std::size_t lineStart = 0;
    for (ssize_t n; m_pipe >= 0 && (n = read(m_pipe, buffer, sizeof(buffer))) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (marker.empty()) continue;
        bool found = false;
        // Only complete lines are compared: after "rea" lineStart stays put until "dy\n" arrives.
        for (std::size_t end; !found && (end = text.find('\n', lineStart)) != std::string::npos;
             lineStart = end + 1)
            found = text.compare(lineStart, marker.size(), marker) == 0;
        if (found) break;
    }
    if (m_pipe >= 0) close(m_pipe);
    m_pipe = -1;
    return text;
}

int ChildProcess::Wait(rusage* usage) {
    if (m_pid <= 0) return -1;
    int status = 0;
    rusage used{};
    const pid_t ended = wait4(m_pid, &status, 0, &used);
    m_pid = -1;
    if (usage) *usage = used;
    if (m_pipe >= 0) close(m_pipe);
    m_pipe = -1;
    return ended > 0 ? ExitCode(status) : -1;
}

int ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_pid > 0) {
        int status = 0;
        // Checked before the deadline, so a limit of 0 still polls once.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return ExitCode(status);
        }
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

int ChildProcess::Terminate(rusage* usage) {
    // The guard matters, as kill with -1 would signal every process the user may reach.
    if (m_pid > 0) kill(m_pid, SIGTERM);
    return Wait(usage);
}

}  // namespace qarvel::test
