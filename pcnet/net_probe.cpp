/*
 * Starts a helper program and talks to it in text lines over a socket pair: a request goes out,
 * parsed answers come back, and closing the socket tells the helper to finish. The free functions
 * at the end each run one such exchange with a NetProbe of their own and turn the answer into a
 * plain result.
 */
#include "pcnet/net_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "router/wait.h"
#include "platform/program_path.h"

namespace qarvel {
namespace {

constexpr int kDiscoveryWaitMs = 1000;
constexpr int kDhcpProbeWaitMs = 2000;
constexpr int kReapWaitMs = 200;

}  // namespace

std::string NetProbePath() {
    return ProgramDirectory() + "/" + kNetProbeName;
}

bool NetProbe::Start(const ProbeRequest& request, const std::string& program) {
    return StartWithLine(FormatProbeRequest(request), program);
}

bool NetProbe::StartWithLine(const std::string& requestLine, const std::string& program) {
    // One object holds one helper at a time, so an earlier one is closed and reaped before its
    // socket and process id are overwritten.
    End();
    const std::string path = program.empty() ? NetProbePath() : program;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Made before the fork: the child only makes system calls. The helper gets no
    // environment of ours.
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    char* const envp[] = {nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so stdin and stdout survive execve
        // as the same socket.
        dup2(ends[1], 0);
        dup2(ends[1], 1);
        if (null >= 0) dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execve(argv[0], argv, envp);
        _exit(127);
    }
    // With this end closed here, the helper's exit shows up as end of stream on m_socket. That is
    // also how a failed execve becomes visible, as fork itself succeeded.
    close(ends[1]);
    if (null >= 0) close(null);
    if (pid < 0) {
        close(ends[0]);
        return false;
    }
    // Stored before the request is sent, so that End can still reap the helper when SendLine
    // fails.
    m_pid = pid;
    m_socket = ends[0];
    m_answers = ProbeLineReader(m_socket);
    return SendLine(requestLine);
}

bool NetProbe::SendLine(const std::string& line) {
    if (m_socket < 0) return false;
    const std::string text = line + "\n";
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a helper that has gone into an error return; a SIGPIPE would by
        // default end this process. A short send continues from sent.
        const ssize_t n = send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

ProbeAnswer NetProbe::Next(int timeoutMs) {
    std::string line;
    if (m_socket < 0 || !m_answers.Next(line, timeoutMs)) return {};  // the helper ended
    return ParseProbeAnswer(line);
}

void NetProbe::End() {
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
    m_answers = ProbeLineReader();
    // A process id of -1 would make waitpid reap any child of this process, so nothing below may
    // run without a helper. This also makes a second call harmless.
    if (m_pid <= 0) return;
    // The helper ends when its pipe closes; one stuck in a wait is ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReapWaitMs);
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_pid = -1;
}

bool DiscoverRouter(uint8_t address[4], const std::string& interface) {
    // Cleared first, so every failure, silence included, leaves 0.0.0.0.
    std::memset(address, 0, 4);
    NetProbe probe;
    if (!probe.Start(DiscoverRequest(interface))) return false;
    const ProbeAnswer answer = probe.Next(kDiscoveryWaitMs + kHelperSlackMs);
    if (answer.kind == ProbeAnswerKind::Silent) CountRequestedWait(kDiscoveryWaitMs);
    if (answer.kind != ProbeAnswerKind::Found) return false;
    std::memcpy(address, answer.address, 4);
    return true;
}

bool ProbeDhcpServer(uint8_t& answered, const std::string& interface) {
    answered = 0;
    NetProbe probe;
    if (!probe.Start(DhcpProbeRequest(interface))) return false;
    const ProbeAnswer answer = probe.Next(kDhcpProbeWaitMs + kHelperSlackMs);
    if (answer.kind == ProbeAnswerKind::Silent) CountRequestedWait(kDhcpProbeWaitMs);
    answered = answer.kind == ProbeAnswerKind::Answered ? 1 : 0;
    // The result says whether the probe took place, answered what it found: silence gives true
    // with 0, any other outcome but an answer gives false.
    return answer.kind == ProbeAnswerKind::Answered || answer.kind == ProbeAnswerKind::Silent;
}

HelperPermissions AskHelperPermissions() {
    NetProbe probe;
    if (!probe.Start(CheckRequest())) return {};
    // Only the slack is waited for, as this request has no network wait of its own to add.
    const ProbeAnswer answer = probe.Next(kHelperSlackMs);
    if (answer.kind != ProbeAnswerKind::May) return {};
    return {.udp = answer.udp, .icmp = answer.icmp};
}

}  // namespace qarvel
