#pragma once
// qarvel-cli's command line: its commands and options (CLI11), read into one plain record.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qarvel::cli {

struct CliOptions {
    std::string command;  // find, status, setup, diagnose, monitor or history
    bool json = false;
    bool pretty = false;
    std::string secretsFile;
    bool secretsStdin = false;
    bool ask = false;
    bool remember = false;  // keep the router's password in the user's keyring after the login
    std::string routerEncoding;  // the code page of the router's texts that are not UTF-8
    bool switchAddressing = false;  // may switch the PC to automatic addressing
    bool showSecrets = false;       // status: the wireless key too
    bool qr = false;                // status: the Wi-Fi's QR code on the terminal

    // setup
    std::string wan = "detect";
    // The WAN fields given, by their key ("address", "user", ...), in the order given.
    std::vector<std::pair<std::string, std::string>> fields;
    std::optional<std::string> ipMode;
    std::optional<std::string> ssid, channel, security;
    bool keepWireless = false;
    bool noTest = false;

    // monitor
    int interval = 5;            // seconds between two samples
    std::string duration;        // how long; empty: until stopped
    int keepDays = 90;
    // history
    std::string since = "1d";
    bool csv = false;

    // Options that would carry a secret, as given (refused: they show in the process list).
    std::vector<std::string> secretOptions;
};

struct ParseOutcome {
    enum Kind { Run, Exit, BadInput, NotUnderstood } kind = Run;
    int exitCode = 0;     // Exit: help or version was printed
    std::string message = {};  // BadInput: what the parser refused, in its words
    // NotUnderstood: the word that stands where a command or an option should, and the
    // command or option it is nearest to (empty when none is near).
    std::string word = {}, nearest = {};
};

// The command nearest to word: one that starts with it, or one at most two edits away.
std::string NearestCommand(std::string_view word);
// The same among names (options: "--json"); the part of word before a '=' counts.
std::string NearestOf(std::string_view word, const std::vector<std::string>& names);

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions& options);

// Whether --json is among the arguments, for answering in JSON even when parsing fails.
bool AsksForJson(int argc, const char* const* argv);

}  // namespace qarvel::cli
