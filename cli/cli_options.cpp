#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <string_view>

#include "cli/cli_texts.h"
#include "cli/exit_status.h"
#include "cli/human_report.h"
#include "platform/language_module.h"
#include "platform/version.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {
namespace {

// Options people reach for to pass a secret; each is refused with the ways that are safe.
constexpr const char* kSecretOptions[] = {"--password", "--router-password", "--wan-password",
                                          "--key", "--wifi-key", "--psk", "--passphrase"};

std::string VersionLine() {
    std::string version;
    for (unsigned part : kProgramVersion)
        version += (version.empty() ? "" : ".") + std::to_string(part);
    return "qarvel-cli " + version;
}

std::vector<std::string> WanTypeNames() {
    std::vector<std::string> names = {"detect"};
    for (const WanTypeRow& type : WanTypes()) names.emplace_back(type.name);
    return names;
}

std::vector<std::string> SecurityNames() {
    std::vector<std::string> names;
    for (const SecurityEntry& mode : SecurityModes()) names.emplace_back(mode.name);
    return names;
}

// Every field key of the WAN-type table that is not a secret, once, in table order.
std::vector<std::string_view> WanFieldKeys() {
    std::vector<std::string_view> keys;
    for (const WanTypeRow& type : WanTypes())
        for (const WanField& field : type.fields)
            if (!field.secret && std::find(keys.begin(), keys.end(), field.key) == keys.end())
                keys.push_back(field.key);
    return keys;
}

constexpr std::string_view kCommands[] = {"find", "status", "diagnose", "setup", "monitor", "history"};

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// What stands where the command should: the first argument that is neither one of app's own
// options nor the value of one (a secret given as an option included: it is refused later, its
// value with it); empty when there is none.
std::string_view CommandWord(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return {};
        const std::string_view name = argument.substr(0, argument.find('='));
        const CLI::Option* option = app.get_option_no_throw(std::string(name));
        if (!option) return argument;
        const bool valueFollows = name.size() == argument.size() && i + 1 < argc &&
                                  (option->get_expected_min() > 0 ||
                                   (option->get_expected_max() > 0 && argv[i + 1][0] != '-'));
        if (valueFollows) ++i;
    }
    return {};
}

}  // namespace

std::string NearestOf(std::string_view word, const std::vector<std::string>& names) {
    word = word.substr(0, word.find('='));
    if (word.empty() || word == "-" || word == "--") return {};
    for (const std::string& name : names)
        if (name.starts_with(word)) return name;
    std::string nearest;
    std::size_t best = 3;
    for (const std::string& name : names)
        if (const std::size_t distance = EditDistance(word, name); distance < best) {
            best = distance;
            nearest = name;
        }
    return nearest;
}

std::string NearestCommand(std::string_view word) {
    if (word.starts_with("-")) return {};
    return NearestOf(word, {std::begin(kCommands), std::end(kCommands)});
}

bool AsksForJson(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return false;
        if (argument == "--json" || argument == "-p" || argument == "--pretty") return true;
    }
    return false;
}

namespace {

// Help or version printed: its exit status, or a failure when it did not reach its reader.
ParseOutcome Printed(int exitCode) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return {.kind = ParseOutcome::Exit, .exitCode = exitCode};
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "qarvel-cli: %s\n", Say(kCannotWriteOutput, std::strerror(error)).c_str());
    return {.kind = ParseOutcome::Exit, .exitCode = static_cast<int>(Exit::Internal)};
}

// The long options a user may give where command stands (its own and the program's), as they
// are written: "--json". The secrets refused as options are none of them.
std::vector<std::string> OptionNames(const CLI::App& command, const CLI::App& program) {
    std::vector<const CLI::App*> apps = {&command};
    if (&command != &program) apps.push_back(&program);
    std::vector<std::string> names;
    for (const CLI::App* app : apps)
        for (const CLI::Option* option : app->get_options())
            for (const std::string& name : option->get_lnames())
                if (std::find(std::begin(kSecretOptions), std::end(kSecretOptions), "--" + name) ==
                    std::end(kSecretOptions))
                    names.push_back("--" + name);
    return names;
}

// The long option nearest to word; none for a short one ("-v" is as near "-p" as "-V").
std::string NearestOption(std::string_view word, const CLI::App& command, const CLI::App& program) {
    return word.starts_with("--") ? NearestOf(word, OptionNames(command, program)) : std::string();
}

// A validator's refusal: never empty, which would pass the value (a program without its
// language module says the value alone).
std::string Refusal(const std::string& text, const std::string& value) {
    return text.empty() ? "'" + value + "'" : text;
}

// A value that must be one of names, refused in the user's language.
CLI::Validator OneOf(std::vector<std::string> names) {
    std::string shown;
    for (const std::string& name : names) shown += (shown.empty() ? "{" : ",") + name;
    return CLI::Validator(
        [names](std::string& value) -> std::string {
            if (std::find(names.begin(), names.end(), value) != names.end()) return {};
            return Refusal(Say(kValueNotOneOf, {value, ListInLanguage(names)}), value);
        },
        shown + "}");
}

// A whole number from low to high, refused in the user's language (and before CLI11 would try
// to convert it: "abc" is refused as "12x" is).
CLI::Validator WholeNumberIn(int low, int high) {
    return CLI::Validator(
        [low, high](std::string& value) -> std::string {
            const bool digits = !value.empty() && value.size() <= 9 &&
                                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (const int number = digits ? std::stoi(value) : low - 1; number >= low && number <= high)
                return {};
            return Refusal(Say(kNotWholeNumberIn, {value, std::to_string(low), std::to_string(high)}),
                           value);
        },
        "[" + std::to_string(low) + " - " + std::to_string(high) + "]");
}

// What CLI11 found wrong, said in the user's language. Its messages have fixed shapes
// (CLI/Error.hpp), from which the names they hold are taken; a validation failure is already
// ours (OneOf, WholeNumberIn).
std::string ParseErrorText(const CLI::ParseError& error) {
    const std::string what = error.what();
    const std::string kind = error.get_name();
    std::smatch match;
    if (kind == "RequiredError" && what.starts_with("A subcommand"))
        return Say(kCommandMissing, ListInLanguage({std::begin(kCommands), std::end(kCommands)}));
    if (kind == "ExcludesError" && std::regex_match(what, match, std::regex(R"((\S+) excludes (\S+))")))
        return Say(kOptionsExclude, {match[1], match[2]});
    if (kind == "ArgumentMismatch" &&
        (std::regex_search(what, match, std::regex(R"(^(-\S+?):? )")) ||
         std::regex_search(what, match, std::regex(R"(arguments to (\S+),)"))))
        return Say(kOptionNeedsValue, std::string(match[1]));
    if (kind == "ValidationError") return what;
    // Anything else names the option first ("--json: Should be true/false or a number").
    if (std::regex_search(what, match, std::regex(R"(^(-\S+?)[:= ])"))) return Say(kNotUnderstoodHere, std::string(match[1]));
    return Say(kNotUnderstoodHere, what);
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, CliOptions& options) {
    // The help in the user's language: the descriptions, and the words CLI11 puts around them.
    CLI::App app{Say(kHelpProgram), "qarvel-cli"};
    const auto formatter = app.get_formatter();
    const std::pair<const char*, uint32_t> labels[] = {
        {"Usage", kHelpUsage},         {"OPTIONS", kHelpOptionsWord},
        {"SUBCOMMAND", kHelpCommandWord}, {"SUBCOMMANDS", kHelpCommandWord},
        {"Excludes", kHelpExcludes}};
    for (const auto& [label, text] : labels) formatter->label(label, Say(text));
    const std::string optionsGroup = Say(kHelpOptionsGroup);
    app.option_defaults()->group(optionsGroup);  // the subcommands' too
    app.set_help_flag("-h,--help", Say(kHelpHelp))->group(optionsGroup);
    app.set_version_flag("-V,--version", VersionLine(), Say(kHelpVersion))->group(optionsGroup);
    app.require_subcommand(1);
    app.fallthrough();
    app.add_flag("--json", options.json, Say(kHelpJson));
    app.add_flag("-p,--pretty", options.pretty, Say(kHelpPretty));
    app.add_option("--secrets-file", options.secretsFile, Say(kHelpSecretsFile))->type_name("FILE");
    app.add_flag("--secrets-stdin", options.secretsStdin, Say(kHelpSecretsStdin));
    app.add_flag("--ask", options.ask, Say(kHelpAsk));
    app.add_flag("--remember", options.remember, Say(kHelpRemember));
    app.add_option("--router-encoding", options.routerEncoding, Say(kHelpRouterEncoding))
        ->type_name("CODEPAGE");
    std::map<std::string, std::string> refused;
    for (const char* name : kSecretOptions)
        app.add_option(name, refused[name])->group("")->expected(0, 1);

    auto* find = app.add_subcommand("find", Say(kHelpFind));
    auto* status = app.add_subcommand("status", Say(kHelpStatus));
    status->add_flag("--show-secrets", options.showSecrets, Say(kHelpShowSecrets));
    status->add_flag("--qr", options.qr, Say(kHelpQr));
    status->add_flag("--switch-addressing", options.switchAddressing, Say(kHelpSwitchAddressing));
    auto* diagnose = app.add_subcommand("diagnose", Say(kHelpDiagnose));
    auto* monitor = app.add_subcommand("monitor", Say(kHelpMonitor));
    monitor->add_option("--interval", options.interval, Say(kHelpInterval))
        ->check(WholeNumberIn(1, 300))
        ->type_name("SECONDS");
    monitor->add_option("--duration", options.duration, Say(kHelpDuration))->type_name("SPAN");
    monitor->add_option("--keep-days", options.keepDays, Say(kHelpKeepDays))
        ->check(WholeNumberIn(1, 3650))
        ->type_name("DAYS");
    auto* history = app.add_subcommand("history", Say(kHelpHistory));
    history->add_option("--since", options.since, Say(kHelpSince))->type_name("SPAN");
    history->add_flag("--csv", options.csv, Say(kHelpCsv));

    auto* setup = app.add_subcommand("setup", Say(kHelpSetup));
    setup->add_option("--wan", options.wan, Say(kHelpWan))
        ->check(OneOf(WanTypeNames()))
        ->capture_default_str();
    std::map<std::string_view, std::pair<std::string, CLI::Option*>> fieldOptions;
    for (std::string_view key : WanFieldKeys()) {
        auto& [value, option] = fieldOptions[key];
        option = setup->add_option("--" + std::string(key), value,
                                   Say(kHelpWanField, std::string(key)));
    }
    setup->add_option("--ip-mode", options.ipMode, Say(kHelpIpMode))
        ->check(OneOf({"dynamic", "static"}));
    auto* keep = setup->add_flag("--keep-wireless", options.keepWireless, Say(kHelpKeepWireless));
    setup->add_option("--ssid", options.ssid, Say(kHelpSsid))->excludes(keep);
    setup->add_option("--channel", options.channel, Say(kHelpChannel))->excludes(keep);
    setup->add_option("--security", options.security, Say(kHelpSecurity))
        ->check(OneOf(SecurityNames()))
        ->excludes(keep);
    setup->add_flag("--no-test", options.noTest, Say(kHelpNoTest));
    setup->add_flag("--switch-addressing", options.switchAddressing, Say(kHelpSwitchAddressing));
    // A command's help names the options it takes from before it, too.
    for (CLI::App* command : {find, status, diagnose, setup, monitor, history}) {
        command->group(Say(kHelpCommandsGroup));
        if (CLI::Option* help = command->get_help_ptr()) help->group(optionsGroup);
        command->footer(Say(kHelpGlobalOptions));
    }
    setup->footer(Say(kHelpGlobalOptions) + "\n\n" + Say(kHelpSetupSecrets));

    // "help" is the help; a word that is no command (or an option before the command that is
    // none of the global ones) is named, with the command it is nearest to.
    if (const std::string_view word = CommandWord(app, argc, argv); !word.empty()) {
        if (word == "help") {
            // "help setup" is setup's help; "help" alone, or before no command, the whole.
            CLI::App* asked = &app;
            for (int i = 1; i + 1 < argc; ++i)
                if (std::string_view(argv[i]) == "help") {
                    const std::string_view next = argv[i + 1];
                    if (std::find(std::begin(kCommands), std::end(kCommands), next) != std::end(kCommands))
                        asked = app.get_subcommand(std::string(next));
                    break;
                }
            return Printed(asked->exit(CLI::CallForHelp()));
        }
        if (std::find(std::begin(kCommands), std::end(kCommands), word) == std::end(kCommands))
            return {.kind = ParseOutcome::NotUnderstood,
                    .word = std::string(word),
                    .nearest = word.starts_with("-") ? NearestOption(word, app, app)
                                                     : NearestCommand(word)};
        options.command = word;  // for the document of a usage error
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return Printed(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return Printed(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return Printed(app.exit(e));
    } catch (const CLI::ExtrasError&) {
        // A word the command does not take: named, with the option it is nearest to.
        const CLI::App* in = &app;
        for (const CLI::App* command : {find, status, diagnose, setup, monitor, history})
            if (command->parsed()) in = command;
        std::vector<std::string> extras = in->remaining();
        if (extras.empty()) extras = app.remaining();
        const std::string word = extras.empty() ? std::string() : extras.front();
        return {.kind = ParseOutcome::NotUnderstood,
                .word = word,
                .nearest = NearestOption(word, *in, app)};
    } catch (const CLI::ParseError& e) {
        return {.kind = ParseOutcome::BadInput, .message = ParseErrorText(e)};
    }

    options.json = options.json || options.pretty;
    for (CLI::App* command : {find, status, diagnose, setup, monitor, history})
        if (command->parsed()) options.command = command->get_name();
    for (const char* name : kSecretOptions)
        if (app.count(name) > 0) options.secretOptions.emplace_back(name);
    // In the table's order, which is the order the rules are told in.
    for (std::string_view key : WanFieldKeys()) {
        const auto& [value, option] = fieldOptions[key];
        if (option->count() > 0) options.fields.emplace_back(key, value);
    }
    return {};
}

}  // namespace qarvel::cli
