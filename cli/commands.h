#pragma once
// The commands over the setup flow, each in a file of its own (find.cpp, status.cpp, setup.cpp,
// diagnose.cpp, monitor.cpp), and the parts of the document they share (commands.cpp). Each
// runs its part of the flow with the hooks of a terminal and returns what came of it as data:
// the exit status, the document --json prints (fixed English names and values) and, when it
// failed, the text that says why. Printing is the caller's (human_report.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_status.h"
#include "cli/secrets.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "setup/settings_check.h"
#include "setup/sequence_hooks.h"

namespace qarvel {
struct OtherRouter;
}  // namespace qarvel

namespace qarvel::cli {

using Json = nlohmann::ordered_json;

// An option or a secret refused, with the text that says the rule (%1: argument).
struct Refusal {
    std::string option;   // "--address", "secrets", ...
    std::string problem;  // fixed English: the rule's name, "too-long", "missing", ...
    uint32_t text = 0;
    std::string argument;
};

struct Outcome {
    Exit exit = Exit::Done;
    Json data = Json::object();
    std::vector<Refusal> refusals;
    std::string result;    // "result" where it says more than the exit status (else its name)
    uint32_t message = 0;  // what failed, in words
    std::vector<std::string> arguments;  // what stands for the message's %1, %2, ...
    uint32_t advice = 0;   // a second line: what to do now
    std::string failure;   // its fixed English name
    std::string reason;    // why, in a fixed English word, where the problem does not say it
    RouterProblem problem = {};  // why a router step failed, where that is known
    std::optional<FieldReading> difference;  // what the router did not take
    // Every field written and what the router showed of it, after a store.
    std::optional<ReadBack> readBack;
    // The router's WAN address where it means a second translation ("nat" in the document).
    std::string natAddress;
    // The address of a router of another make, for the sentence that says so.
    std::string otherRouter;
    // A QR code drawn for the terminal (status --qr); never in the document.
    std::string terminalCode;
};

// What the commands are handed from outside.
struct CommandContext {
    const CliOptions& options;
    Secrets secrets;
    // A step, a countdown and pings, shown as the wizard's pages show them.
    SequenceHooks hooks;
    // Asks for a secret without echo (--ask), after note where there is one (why it asks
    // again); false when it cannot.
    std::function<bool(uint32_t prompt, const std::string& note, std::string& answer)> ask;
    // A line for standard output now, while the command runs (monitor's changes).
    std::function<void(const std::string& line)> emit;
    // The running line on a terminal that redraws it (monitor's recent samples), and its
    // width in columns; nothing elsewhere.
    std::function<void(const std::string& line)> status;
    std::function<std::size_t()> statusColumns;
};

Outcome RunFind(CommandContext& context);
Outcome RunMonitor(CommandContext& context);
Outcome RunHistory(CommandContext& context);
Outcome RunStatus(CommandContext& context);
Outcome RunSetup(CommandContext& context);
Outcome RunDiagnose(CommandContext& context);
Outcome RunCommand(CommandContext& context);

// A refusal's outcome: bad input, nothing sent.
Outcome Refused(std::vector<Refusal> refusals);

// Shared by the commands: a settings record at its reset values with the options' code page;
// a command's success and a flow failure by the wizard's text for it; the router found and
// logged in to (nullopt), else the failure, with "pc" and "router" in data.
WizardSettings FreshSettings(const CliOptions& options);
Outcome Done(Json data);
Outcome Failed(uint32_t flowText, Json data = Json::object(), RouterProblem problem = {});
std::optional<Outcome> Connect(CommandContext& context, WizardSettings& settings, Json& data);
// A router of another make as far as it could be read: the outcome's "router", and its WAN
// link where UPnP told it.
void TellOtherRouter(Outcome& outcome, const OtherRouter& other);

// The document's parts that more than one command writes: the PC and the router found; a text
// of the router's (null when it gave none); a channel ("auto" or its number) and a security
// mode by name; "nat" (the router's WAN address and its kind where that means a second
// translation, else null, and the address for the sentence a person reads).
Json PcJson(const WizardSettings& settings, uint8_t dhcpEnabled);
Json RouterJson(const WizardSettings& settings);
Json TextOrNull(std::string_view text);
std::string ChannelOf(std::string_view channel);
Json SecurityJson(int32_t code);
void TellAddressKind(Outcome& outcome, const std::string& wanAddress);
// How often a command asks for the router's password (--ask) before it gives up.
inline constexpr int kPasswordTries = 3;
// A step of the flow, shown where the command shows steps.
void Step(const CommandContext& context, uint32_t text);
// Before the router's password is asked again: that it refused the last one and how many
// tries remain; nothing before the first question.
std::string RefusedNote(int asked);

}  // namespace qarvel::cli
