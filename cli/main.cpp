// qarvel-cli: the wizard's setup flow from a terminal or a script.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/human_report.h"
#include "cli/interruption.h"
#include "cli/terminal.h"
#include "pcnet/ping.h"
#include "platform/language_module.h"
#include "platform/non_dumpable.h"
#include "router/defaults.h"
#include "router/outside_text.h"
#include "router/wait.h"

using namespace qarvel;
using namespace qarvel::cli;

namespace {

// Each refusal and result that main reports passes through here, so the exit status and the report
// come from the same outcome. With --json the document goes to standard output and the diagnostics
// to standard error, which keeps them apart for a script that pipes the first.
int Finish(const CliOptions& options, const Outcome& outcome) {
    if (options.json) {
        const Json document = JsonDocument(options.command, outcome);
        std::printf("%s\n", DocumentText(document, options.pretty ? 2 : -1).c_str());
        PrintDiagnostics(stderr, options.command, outcome);
    } else {
        PrintHuman(stdout, stderr, options.command, outcome, UseColour(stdout));
    }
    // A report that did not reach its reader is a failure, as a full disk or a closed
    // descriptor makes it; a result that says more than "internal fault" keeps its status.
    errno = 0;
    // Output to a file or pipe is buffered, so a write error may show up only at this flush;
    // ferror also remembers one that an earlier emitted line met. That one can leave errno at 0
    // here, hence EIO as the fallback.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno ? errno : EIO;
        std::fprintf(stderr, "qarvel-cli: %s\n", Say(kCannotWriteOutput, std::strerror(error)).c_str());
        // A command that was done but could not be reported ends as Internal, while a refusal or
        // Busy stays what it was.
        return outcome.exit == Exit::Done ? static_cast<int>(Exit::Internal) : static_cast<int>(outcome.exit);
    }
    return static_cast<int>(outcome.exit);
}

// The secrets from where the options say; a refusal when they cannot be taken.
std::optional<Refusal> TakeSecrets(const CliOptions& options, Secrets& secrets) {
    SecretsError error;
    // The file is read first, then standard input, both into the same secrets: wifi.key in both
    // ends as a repeated name, with the line of standard input. With neither option nothing is
    // read and this is true.
    const bool taken = (options.secretsFile.empty() ||
                        ReadSecretsFile(options.secretsFile, secrets, error)) &&
                       (!options.secretsStdin || ReadSecretsStream(0, secrets, error));
    if (taken) return std::nullopt;
    // With both sources given the error does not tell which one failed, so the refusal names
    // "secrets" instead of one option.
    return Refusal{options.secretsStdin && !options.secretsFile.empty() ? "secrets"
                   : options.secretsStdin                              ? "--secrets-stdin"
                                                                       : "--secrets-file",
                   std::string(SecretsProblemName(error.problem)), SecretsProblemText(error.problem),
                   std::to_string(error.line)};
}

}  // namespace

int main(int argc, char** argv) {
    MakeNonDumpable();  // before any secret is read
    // With the signal ignored, a write to a closed pipe fails with EPIPE instead of ending the
    // process, and Finish can turn it into a status.
    std::signal(SIGPIPE, SIG_IGN);
    CliOptions options;
    // Looked for ahead of the real parsing, so that even a command line that does not parse is
    // refused as JSON when JSON was asked for.
    options.json = AsksForJson(argc, argv);

    // The user's language, or English when its module is missing.
    g_nLanguage = DetectLanguage();
    if (!LoadLanguageModule()) {
        g_nLanguage = 0;
        if (!LoadLanguageModule()) {
            // Plain English in the code, because Say has no module to take a text from.
            std::fprintf(stderr, "qarvel-cli: its language modules are missing; reinstall it.\n");
            return static_cast<int>(Exit::Internal);
        }
    }

    const ParseOutcome parsed = ParseCommandLine(argc, argv, options);
    if (parsed.kind == ParseOutcome::Exit) return parsed.exitCode;
    if (parsed.kind == ParseOutcome::BadInput)
        return Finish(options, Refused({{"usage", "usage", kUsage, parsed.message}}));
    if (parsed.kind == ParseOutcome::NotUnderstood)
        return Finish(options, Refused({{parsed.word, "not-understood",
                                         parsed.nearest.empty() ? kNotUnderstood
                                                                : kNotUnderstoodNearest,
                                         parsed.nearest}}));
    // Refused before TakeSecrets, so that nothing has been consumed from standard input by then.
    if (!options.secretOptions.empty())
        return Finish(options, Refused({{options.secretOptions.front(), "secret-as-option",
                                         kSecretAsOption, {}}}));
    if (!options.routerEncoding.empty() && !IsKnownEncoding(options.routerEncoding))
        return Finish(options, Refused({{"--router-encoding", "unknown-encoding", kUnknownEncoding,
                                         options.routerEncoding}}));
    Secrets secrets;
    if (auto refusal = TakeSecrets(options, secrets)) return Finish(options, Refused({*refusal}));
    // Found out here rather than at the first prompt, when the command could already be at work on
    // the router.
    if (options.ask && !HasTerminal())
        return Finish(options, Refused({{"--ask", "no-terminal", kAskNeedsTerminal, {}}}));
    if (!GetRouterDefaults().loaded) {
        Outcome broken;
        broken.exit = Exit::Internal;
        broken.failure = "defaults-missing";
        broken.message = kCliInternalFault;
        return Finish(options, broken);
    }

    Progress progress(stderr);
    // The callbacks hold progress by reference, so it must be declared before the context and
    // outlive it. The local secrets are moved from here on; only the context's are to be used.
    CommandContext context{
        .options = options,
        .secrets = std::move(secrets),
        .hooks = {.step = [&](uint32_t text) { progress.Step(Say(StepText(text))); },
                  .countdown = [&](uint32_t text,
                                   int secondsLeft) { progress.Countdown(Say(text), secondsLeft); },
                  .ping = Ping,
                  .reached = SetInterruptionPhase},
        .ask =
            [&](uint32_t prompt, const std::string& note, std::string& answer) {
                // The progress line is taken away first, or the prompt would be written onto it. A
                // note stands on its own line above the prompt.
                progress.Clear();
                return AskHidden((note.empty() ? "" : note + "\n") + Say(prompt) + ": ", answer);
            },
        .emit =
            [&](const std::string& line) {
                progress.Clear();
                std::printf("%s\n", line.c_str());
                // Standard output into a pipe is fully buffered; without the flush a reader of
                // monitor would see a change long after it happened.
                std::fflush(stdout);
            },
        .status =
            [&](const std::string& line) {
                // Where progress does not redraw, the line is dropped, and statusColumns gives 0.
                if (progress.Redraws()) progress.Step(line);
            },
        .statusColumns = [&]() -> std::size_t { return progress.Redraws() ? TerminalColumns(stderr) : 0; },
    };
    // A run stopped tells what it left (with --json on standard output too); one that switches
    // the PC's addressing puts it back first.
    CatchInterruptions(options.command, options.json);
    // The difference further down is unsigned, so it holds across one wrap of the counter: from
    // 4294967290 to 10 is 16 ms.
    const uint32_t started = TickCount();
    Outcome outcome;
    try {
        outcome = RunCommand(context);
    } catch (const std::exception&) {
        // The outcome is built anew, so nothing half filled by the command reaches the report.
        outcome = Outcome{};
        outcome.exit = Exit::Internal;
        outcome.failure = "internal-fault";
        outcome.message = kCliInternalFault;
    }
    progress.Clear();
    // For the benchmark: the time the command took against the waits it asked for.
    if (secure_getenv("QARVEL_REPORT_WAITS"))
        std::fprintf(stderr, "qarvel-cli: %u ms, requested waits %llu ms\n", TickCount() - started,
                     static_cast<unsigned long long>(RequestedWaitMs()));
    return Finish(options, outcome);
}
