#include "cli/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "cli/human_report.h"

namespace qarvel::cli {
namespace {

// The terminal's settings while a question has echo off, put back should a signal end us.
termios g_savedTerminal{};
volatile sig_atomic_t g_quietTerminal = -1;

// The signals a question catches, and the handlers before it (a run's own, which tells what it
// left, on standard output too with --json).
constexpr int kQuestionSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_before[std::size(kQuestionSignals)] = {};

void RestoreTerminalAndDie(int signal) {
    if (g_quietTerminal >= 0) tcsetattr(g_quietTerminal, TCSAFLUSH, &g_savedTerminal);
    for (std::size_t i = 0; i < std::size(kQuestionSignals); ++i) {
        const auto handler = g_before[i].sa_handler;
        if (kQuestionSignals[i] == signal && handler != SIG_DFL && handler != SIG_IGN &&
            !(g_before[i].sa_flags & SA_SIGINFO)) {
            handler(signal);
            break;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

Progress::Progress(std::FILE* out)
    : m_out(out), m_terminal(isatty(fileno(out)) == 1 && !IsDumbTerminal()) {}

void Progress::Show(const std::string& line, const std::string& tail) {
    if (m_terminal) {
        // Back to the line's start and clear it: the line redraws in place. A line as wide as
        // the terminal would wrap and leave its first part behind; one column stays free.
        std::string shown = line;
        if (const std::size_t columns = TerminalColumns(m_out); columns > 1) {
            const std::size_t room = columns - 1u;
            const std::size_t tailWidth = std::min(DisplayWidth(tail), room);
            shown = CutToWidth(line, room - tailWidth);
        }
        std::fprintf(m_out, "\r\033[K%s%s", shown.c_str(), tail.c_str());
        m_lineShown = true;
    } else {
        std::fprintf(m_out, "%s%s\n", line.c_str(), tail.c_str());
    }
    std::fflush(m_out);
}

void Progress::Step(const std::string& text) {
    // A sequence that tells the same step twice shows it once.
    if (text == m_stepText) return;
    m_stepText = text;
    m_countdownText.clear();
    Show(text);
}

void Progress::Countdown(const std::string& text, int secondsLeft) {
    const bool newCountdown = text != m_countdownText;
    if (!newCountdown && secondsLeft == m_lastSecond) return;
    if (!m_terminal && !newCountdown && secondsLeft % kPlainCountdownEvery != 0) return;
    m_countdownText = text;
    m_stepText.clear();
    m_lastSecond = secondsLeft;
    Show(text, "....." + std::to_string(secondsLeft));
}

void Progress::Clear() {
    if (!m_lineShown) return;
    std::fprintf(m_out, "\r\033[K");
    std::fflush(m_out);
    m_lineShown = false;
}

std::size_t TerminalColumns(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool HasTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool AskHidden(const std::string& prompt, std::string& answer) {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    // The handlers before the question (a setup's own, which tells what it left) come back
    // after it.
    const auto& kSignals = kQuestionSignals;
    auto& before = g_before;
    if (isTerminal) {
        g_savedTerminal = saved;
        g_quietTerminal = fd;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction restoring {};
            restoring.sa_handler = RestoreTerminalAndDie;
            sigemptyset(&restoring.sa_mask);
            sigaction(kSignals[i], &restoring, &before[i]);
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const ssize_t written = write(fd, prompt.data(), prompt.size());
    answer.clear();
    bool closed = false;
    for (char c;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closed = true;
            break;
        }
        if (c == '\n') break;
        answer.push_back(c);
    }
    if (isTerminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        g_quietTerminal = -1;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before[i], nullptr);
    }
    close(fd);
    if (closed && answer.empty()) return false;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return true;
}

bool IsDumbTerminal() {
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
}

bool UseColour(std::FILE* out) {
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour) return false;
    return !IsDumbTerminal() && isatty(fileno(out)) == 1;
}

}  // namespace qarvel::cli
