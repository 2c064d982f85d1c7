/*
 * Ends a run stopped by a signal with words that tell how far storing had got. CatchInterruptions
 * builds the texts for each phase in advance, SetInterruptionPhase keeps the current phase, and
 * OnSignal only picks a finished text, writes it and exits. While DeferInterruptions is on, the
 * handler merely passes the signal to RequestStop and the run goes on.
 */
#include "cli/interruption.h"

#include <unistd.h>

#include <array>
#include <csignal>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/human_report.h"
#include "router/wait.h"
#include "setup/store_sequence.h"

namespace qarvel::cli {
namespace {

constexpr std::size_t kPhases = 5;
constexpr std::array<int, 3> kSignals = {SIGHUP, SIGINT, SIGTERM};

struct PhaseWords {
    std::string_view name;
    uint32_t said;
    uint32_t advice;
};
// The row order is the numbering that SetInterruptionPhase stores in g_phase. An advice of 0 means
// none.
constexpr std::array<PhaseWords, kPhases> kPhaseWords = {{
    {"nothing-changed", kStoppedNothingChanged, 0},
    {"partly-sent", kStoppedSendingPart, kStoppedSendingPartAdvice},
    {"not-applied", kStoppedAfterSending, kStoreNotApplied},
    {"restarting", kStoppedRestarting, 0},
    {"testing", kStoppedTesting, 0},
}};

// Written by the handler: standard error's words, standard output's document per signal.
std::array<std::string, kPhases> g_errText;
// Without --json these stay empty, and the handler writes nothing to standard output.
std::array<std::array<std::string, kSignals.size()>, kPhases> g_outText;
volatile std::sig_atomic_t g_phase = 0;
// Set while the PC's addressing is being switched: a signal then only asks the switch to put
// back what it changed, and the run tells the truth afterwards.
volatile std::sig_atomic_t g_deferred = 0;

void WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        // write may take only part of the text, so the loop goes on from there; an error ends it,
        // as a handler has nobody to tell.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void OnSignal(int signal) {
    if (g_deferred) {
        RequestStop(signal);
        return;
    }
    const std::size_t phase = static_cast<std::size_t>(g_phase) < kPhases ? static_cast<std::size_t>(g_phase) : 0;
    std::size_t which = 0;
    while (which + 1 < kSignals.size() && kSignals[which] != signal) ++which;
    WriteAll(STDERR_FILENO, g_errText[phase]);
    WriteAll(STDOUT_FILENO, g_outText[phase][which]);
    // _exit runs no destructors and flushes no stdio buffers, which a handler must not do. SIGINT
    // is 2, so the status is 130, Exit::Interrupted.
    _exit(128 + signal);
}

}  // namespace

void CatchInterruptions(const std::string& command, bool json) {
    for (std::size_t phase = 0; phase < kPhases; ++phase) {
        const PhaseWords& words = kPhaseWords[phase];
        // The running progress line goes first, on a terminal.
        std::string err = isatty(STDERR_FILENO) ? "\r\033[K" : "";
        err += "qarvel-cli: " + Say(words.said) + "\n";
        if (words.advice) err += "qarvel-cli: " + Say(words.advice) + "\n";
        g_errText[phase] = err;
        for (std::size_t which = 0; which < kSignals.size(); ++which) {
            if (!json) continue;
            Outcome stopped;
            stopped.exit = static_cast<Exit>(128 + kSignals[which]);
            stopped.failure = "interrupted";
            stopped.reason = std::string(words.name);
            g_outText[phase][which] = DocumentText(JsonDocument(command, stopped)) + "\n";
        }
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Each handler run blocks all three signals, so a second one cannot mix its text into the
    // first. The handlers are installed last, when the texts they read are complete.
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void SetInterruptionPhase(StorePhase phase) {
    switch (phase) {
        case StorePhase::NothingSent: g_phase = 0; break;
        case StorePhase::SendingSome: g_phase = 1; break;
        case StorePhase::Sending: g_phase = 2; break;
        case StorePhase::Restarting: g_phase = 3; break;
        case StorePhase::Stored: g_phase = 4; break;
    }
}

void DeferInterruptions(bool deferred) {
    g_deferred = deferred ? 1 : 0;
}

}  // namespace qarvel::cli
