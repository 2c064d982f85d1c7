// qarvel-cli's parts that need no router: the secrets, the command line, the input rules, the
// JSON document and the progress line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <iostream>
#include <fstream>
#include <set>

#include "cli/cli_options.h"
#include "cli/cli_texts.h"
#include "cli/human_report.h"
#include "platform/language_module.h"
#include "cli/secrets.h"
#include "cli/setup_input.h"
#include "cli/terminal.h"
#include "router/settings.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

using namespace qarvel;
using namespace qarvel::cli;

namespace {

// One secrets text with the problem and the line it should be blamed on. Lines count from 1, empty
// ones included; line is 0 where no single line is at fault, as on success or when the whole text
// is too large.
struct SecretsCase {
    const char* name;
    std::string text;
    SecretsProblem problem;
    int line;
};

TEST(Secrets, ParsesWhatIsWrittenAndRefusesTheRestByLine) {
    // The name must match exactly, so a leading blank makes it unknown, and a second entry is
    // refused even when it repeats the same value. The oversized text is one byte over the limit
    // and consists of comment signs alone, so its size is what gets it refused, not its content.
    const SecretsCase cases[] = {
        {"all three", "router.password:r\nwan.password:w\nwifi.key:k\n", SecretsProblem::None, 0},
        {"comments, blanks, CRLF", "# mine\n\n  \r\nwan.password:w\r\n", SecretsProblem::None, 0},
        {"no colon", "wan.password:w\nwifi.key\n", SecretsProblem::BadLine, 2},
        {"unknown name", "\nwan.pass:w\n", SecretsProblem::UnknownName, 2},
        {"name with a blank", " wan.password:w\n", SecretsProblem::UnknownName, 1},
        {"twice", "wifi.key:a\nwifi.key:a\n", SecretsProblem::Repeated, 2},
        {"too large", std::string(kMaxSecretsBytes + 1, '#'), SecretsProblem::TooLarge, 0},
    };
    for (const SecretsCase& c : cases) {
        Secrets secrets;
        SecretsError error;
        // The return value and error.problem must agree: true goes with None and false with any
        // other problem.
        EXPECT_EQ(ParseSecrets(c.text, secrets, error), c.problem == SecretsProblem::None) << c.name;
        EXPECT_EQ(error.problem, c.problem) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
    }
}

// Only the line end, here a return and a newline, is taken off. The blanks around the value, its
// second colon and its # all belong to it, so " a:b #c " comes back whole. A name with nothing
// after the colon gives an empty value, which differs from a name that is absent: that one stays
// without a value.
TEST(Secrets, ValueIsEverythingAfterTheFirstColon) {
    Secrets secrets;
    SecretsError error;
    ASSERT_TRUE(ParseSecrets("wan.password: a:b #c \r\nwifi.key:\n", secrets, error));
    EXPECT_EQ(secrets.wanPassword, " a:b #c ");
    EXPECT_EQ(secrets.wifiKey, "");
    EXPECT_FALSE(secrets.routerPassword.has_value());
}

// Gives each test a real file in a folder of its own, since the rights on the file are part of
// what ReadSecretsFile judges.
class SecretsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qarvel-secrets-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_file = m_dir + "/secrets";
        // The unnamed stream closes at the end of this statement, so the content is on disk before
        // a test reads it.
        std::ofstream(m_file) << "router.password:r\n";
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty folder.
        unlink(m_file.c_str());
        rmdir(m_dir.c_str());
    }
    // Sets the rights with chmod, which the umask does not alter, then reads the file and returns
    // the problem found, None when it was accepted.
    SecretsProblem Read(mode_t mode) {
        chmod(m_file.c_str(), mode);
        Secrets secrets;
        SecretsError error;
        ReadSecretsFile(m_file, secrets, error);
        return error.problem;
    }
    std::string m_dir, m_file;
};

// Any right for group or others is enough for a refusal: 0620 lets the group write but not read,
// and still gives ReadableByOthers. The folder made by mkdtemp is open to its owner alone, so it
// passes on rights and is refused for not being a file.
TEST_F(SecretsFile, OnlyItsOwnerMayHaveAnyRightOnIt) {
    EXPECT_EQ(Read(0600), SecretsProblem::None);
    EXPECT_EQ(Read(0400), SecretsProblem::None);
    EXPECT_EQ(Read(0640), SecretsProblem::ReadableByOthers);
    EXPECT_EQ(Read(0604), SecretsProblem::ReadableByOthers);
    EXPECT_EQ(Read(0620), SecretsProblem::ReadableByOthers);
    Secrets secrets;
    SecretsError error;
    EXPECT_FALSE(ReadSecretsFile(m_dir, secrets, error));
    EXPECT_EQ(error.problem, SecretsProblem::NotAFile);
    EXPECT_FALSE(ReadSecretsFile(m_dir + "/missing", secrets, error));
    EXPECT_EQ(error.problem, SecretsProblem::Unreadable);
}

// Secrets on standard input that cannot be read (closed, a folder) are told as standard
// input's, not as a file's; the document's name for it stays the one scripts know.
TEST(Secrets, UnreadableStandardInputIsNamedAsSuch) {
    Secrets secrets;
    SecretsError error;
    // Opening and closing at once yields a descriptor number that is no longer in use, so reading
    // from it fails as it would with standard input closed.
    const int closed = open("/dev/null", O_RDONLY);
    close(closed);
    EXPECT_FALSE(ReadSecretsStream(closed, secrets, error));
    EXPECT_EQ(error.problem, SecretsProblem::InputUnreadable);
    EXPECT_EQ(SecretsProblemName(error.problem), "secrets-unreadable");
    EXPECT_EQ(SecretsProblemText(error.problem), kSecretsInputUnreadable);
    // A folder can be opened for reading, but read on it fails, so here the error comes from the
    // reading and not from a bad descriptor.
    const int folder = open("/tmp", O_RDONLY | O_DIRECTORY);
    EXPECT_FALSE(ReadSecretsStream(folder, secrets, error));
    EXPECT_EQ(error.problem, SecretsProblem::InputUnreadable);
    close(folder);
}

// Puts the program's name in front, because ParseCommandLine takes its arguments as main does,
// with the name at index 0. The vector is a copy, so the caller's list stays as it was. No null
// pointer follows the last argument; the count alone marks the end.
ParseOutcome Parse(std::vector<const char*> args, CliOptions& options) {
    args.insert(args.begin(), "qarvel-cli");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

// A command line and a secrets text, both read; false when either is refused.
bool ParseInput(const std::vector<const char*>& args, const char* secretsText, CliOptions& options,
                Secrets& secrets) {
    SecretsError error;
    // The secrets are parsed only after the command line was accepted; otherwise secrets stays
    // untouched.
    return Parse(args, options).kind == ParseOutcome::Run && ParseSecrets(secretsText, secrets, error);
}

// A secret given as an option does not stop the parsing: the outcome is still Run, and only the
// option's name is noted, so that a later step can refuse it. The values of the WAN type's fields
// are collected as name and value pairs without the dashes, while the SSID and the address mode
// have members of their own.
TEST(CommandLine, ReadsTheSetupOptionsAndNotesSecretOptions) {
    CliOptions options;
    ASSERT_EQ(Parse({"setup", "--wan", "pptp", "--user", "carol", "--server", "vpn.example",
                     "--ip-mode", "dynamic", "--ssid", "Home", "--json", "--password", "x"},
                    options)
                  .kind,
              ParseOutcome::Run);
    EXPECT_EQ(options.command, "setup");
    EXPECT_EQ(options.wan, "pptp");
    EXPECT_TRUE(options.json);  // a global option after the command
    EXPECT_EQ(options.ipMode, "dynamic");
    EXPECT_EQ(options.ssid, "Home");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(options.fields, (Fields{{"user", "carol"}, {"server", "vpn.example"}}));
    EXPECT_EQ(options.secretOptions, std::vector<std::string>{"--password"});
}

TEST(CommandLine, RefusesWhatItCannotRead) {
    const std::vector<std::vector<const char*>> refused = {
        {},                                       // no command
        {"setup", "--wan", "cable"},              // no such type
        {"setup", "--security", "wpa3"},          // no such mode
        {"setup", "--keep-wireless", "--ssid", "x"},
        {"setup", "--ip-mode", "sometimes"},
        {"monitor", "--interval", "0"},
        {"monitor", "--keep-days", "12x"},
        {"monitor", "--interval"},                // no value
    };
    for (const auto& args : refused) {
        CliOptions options;
        // The first case has no arguments, so the message must not reach for args[0] there.
        EXPECT_EQ(Parse(args, options).kind, ParseOutcome::BadInput) << (args.empty() ? "" : args[0]);
    }
    CliOptions options;
    // Printing the version is a finished job, not a refused one, so it is told apart from BadInput
    // even though no command was given.
    EXPECT_EQ(Parse({"--version"}, options).kind, ParseOutcome::Exit);
}

// -p indents the document, and so asks for one.
TEST(CommandLine, PrettyImpliesJson) {
    CliOptions options;
    ASSERT_EQ(Parse({"-p", "find"}, options).kind, ParseOutcome::Run);
    EXPECT_TRUE(options.json);
    EXPECT_TRUE(options.pretty);
    // AsksForJson works on the bare arguments, without parsed options, and must come to the same
    // answer as the parser, also for the long form placed after the command.
    const char* const argv[] = {"qarvel-cli", "find", "--pretty"};
    EXPECT_TRUE(AsksForJson(3, argv));
}

// "help setup" prints setup's help, not the whole program's.
TEST(CommandLine, HelpOfACommandIsThatCommandsHelp) {
    // The index must be set before the load, which picks the module by it; the help is then
    // printed in that language.
    g_nLanguage = 0;
    ASSERT_NE(LoadLanguageModule(), nullptr);
    // Runs a command line and returns what it wrote to std::cout. The stream's own buffer is put
    // back before the function returns, because out is destroyed then and std::cout would be left
    // writing into it.
    const auto printed = [](std::vector<const char*> args) {
        std::ostringstream out;
        std::streambuf* kept = std::cout.rdbuf(out.rdbuf());
        CliOptions options;
        const ParseOutcome outcome = Parse(std::move(args), options);
        std::cout.rdbuf(kept);
        EXPECT_EQ(outcome.kind, ParseOutcome::Exit);
        return out.str();
    };
    const std::string setup = printed({"help", "setup"});
    EXPECT_NE(setup.find("--ssid"), std::string::npos) << setup;
    EXPECT_EQ(setup.find("--interval"), std::string::npos) << "monitor's option in setup's help";
    const std::string whole = printed({"help"});
    EXPECT_NE(whole.find("monitor"), std::string::npos) << whole;
    FreeLanguageModule();
}

// A word where the command should be is named, with the command it is nearest to; "help"
// and -V are what they are elsewhere; a usage error still knows which command it was for.
TEST(CommandLine, NamesTheWordItDidNotUnderstand) {
    // The word is reported as typed and nearest is empty when nothing comes close. In
    // "--secrets-file find stup", find is the option's value, so stup is the word in the command's
    // place. In "--ssdi=Home" the whole argument is reported, but the part before the equals sign
    // is what leads to --ssid. With "-v find" the valid command that follows does not hide the
    // unknown option before it.
    const struct {
        std::vector<const char*> args;
        ParseOutcome::Kind kind;
        const char* word;
        const char* nearest;
    } cases[] = {
        {{"fnd"}, ParseOutcome::NotUnderstood, "fnd", "find"},
        {{"diag"}, ParseOutcome::NotUnderstood, "diag", "diagnose"},
        {{"--json", "stauts"}, ParseOutcome::NotUnderstood, "stauts", "status"},
        {{"--secrets-file", "find", "stup"}, ParseOutcome::NotUnderstood, "stup", "setup"},
        {{"xyzzy"}, ParseOutcome::NotUnderstood, "xyzzy", ""},
        {{"-v"}, ParseOutcome::NotUnderstood, "-v", ""},
        {{"-v", "find"}, ParseOutcome::NotUnderstood, "-v", ""},
        {{"help"}, ParseOutcome::Exit, "", ""},
        {{"-V"}, ParseOutcome::Exit, "", ""},
        {{"--password", "x", "find"}, ParseOutcome::Run, "", ""},  // refused later, as a secret
        {{"--", "find"}, ParseOutcome::BadInput, "", ""},
        // An option a command does not take: named, with the option it is nearest to.
        {{"--jsn", "status"}, ParseOutcome::NotUnderstood, "--jsn", "--json"},
        {{"find", "--jsn"}, ParseOutcome::NotUnderstood, "--jsn", "--json"},
        {{"setup", "--ssdi=Home"}, ParseOutcome::NotUnderstood, "--ssdi=Home", "--ssid"},
        {{"find", "--bogus"}, ParseOutcome::NotUnderstood, "--bogus", ""},
        {{"status", "--wan", "static"}, ParseOutcome::NotUnderstood, "--wan", ""},  // setup's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CliOptions options;
        testing::internal::CaptureStdout();  // the help and the version
        const ParseOutcome outcome = Parse(c.args, options);
        // The capture ends before the checks, since their failure messages go to standard output
        // too and would be thrown away with the captured text. It also has to end before the next
        // round starts another, as only one can be active.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.word, c.word);
        EXPECT_EQ(outcome.nearest, c.nearest);
    }
    CliOptions options;
    // A known option with a wrong value is BadInput and not NotUnderstood, and the command is
    // already filled in although the parse failed.
    EXPECT_EQ(Parse({"setup", "--wan", "carrier-pigeon"}, options).kind, ParseOutcome::BadInput);
    EXPECT_EQ(options.command, "setup");
}

// Whatever the parser refuses is said in the user's language, naming what it refused; none of
// CLI11's own English words reach a German or Chinese user. Setup's help tells how the Wi-Fi
// key is given.
TEST(CommandLine, TheParsersWordsAreTheUsersOwn) {
    const struct {
        std::vector<const char*> args;
        const char* named;  // what the message must name
    } cases[] = {
        {{}, "diagnose"},
        {{"setup", "--wan", "ppoe"}, "ppoe"},
        {{"setup", "--security", "wpa3"}, "wpa3"},
        {{"setup", "--keep-wireless", "--ssid", "x"}, "--ssid"},
        {{"monitor", "--interval", "0"}, "300"},
        {{"monitor", "--keep-days", "12x"}, "12x"},
        {{"monitor", "--interval"}, "--interval"},
    };
    // Fragments of the parser library's own messages. They are looked for only in the languages
    // other than 0, because the program's English texts may well use the same words.
    const char* english[] = {"required", "excludes", "not in", "Expected", "argument",
                             "Could not", "Value", "range", "missing", "Should be"};
    // Each round loads one language's module and frees it at the end, so the next index takes
    // effect with the next load.
    for (const int language : {3, 1, 0}) {
        g_nLanguage = language;
        ASSERT_NE(LoadLanguageModule(), nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "language " << language << ": "
                                            << (c.args.empty() ? "(nothing)" : c.args.back()));
            CliOptions options;
            const ParseOutcome outcome = Parse(c.args, options);
            ASSERT_EQ(outcome.kind, ParseOutcome::BadInput);
            // What the user typed, or the command, option or limit concerned, is not translated,
            // so the same fragment must turn up in all three languages.
            EXPECT_NE(outcome.message.find(c.named), std::string::npos) << outcome.message;
            if (language != 0) {
                for (const char* word : english)
                    EXPECT_EQ(outcome.message.find(word), std::string::npos) << outcome.message;
            }
        }
        testing::internal::CaptureStdout();
        CliOptions options;
        // The outcome is of no interest here, only the printed text. The name wifi.key and its
        // colon are the form the secrets file needs, so they must stand in the help unchanged
        // whatever the language.
        Parse({"help", "setup"}, options);
        const std::string help = testing::internal::GetCapturedStdout();
        EXPECT_NE(help.find("wifi.key:"), std::string::npos) << help;
        FreeLanguageModule();
    }
    g_nLanguage = 0;
}

// Arguments after "setup", a secrets text, and the refusals expected from the two together. The
// refusals are compared as a list, so their order and number count as well as their content.
struct InputCase {
    const char* name;
    std::vector<const char*> args;
    std::string secrets;
    std::vector<std::pair<std::string, std::string>> refused;  // option, problem
};

// These cases pass the parser and are judged by CheckInputAhead alone, without a router. A secret
// is refused under its name in the secrets file, such as wan.password, and an option under the
// option's name.
TEST(SetupInput, TheRulesOfThePagesBeforeAnythingIsSent) {
    const InputCase cases[] = {
        {"static, complete",
         {"--wan", "static", "--address", " 198.51.100.2 ", "--mask", "255.255.255.0",
          "--gateway", "198.51.100.254", "--dns1", "192.0.2.1"},
         "",
         {}},
        {"static, broken",
         {"--wan", "static", "--address", "198.51.100", "--mask", "255.0.255.0", "--gateway",
          "198.51.100.254", "--dns1", "192.0.2.1", "--server", "x"},
         "",
         {{"--server", "not-for-type"}, {"--address", "ipv4"}, {"--mask", "subnet-mask"}}},
        {"pppoe without its password", {"--wan", "pppoe", "--user", "alice"}, "",
         {{"wan.password", "missing"}}},
        {"pppoe password too long", {"--wan", "pppoe", "--user", "alice"},
         "wan.password:" + std::string(65, 'p'), {{"wan.password", "too-long"}}},
        {"bigpond service too long",
         {"--wan", "bigpond", "--user", "bob", "--service", "login-server.bigpond.example"},
         "wan.password:x", {{"--service", "too-long"}}},
        {"pptp, address by the provider unless given",
         {"--wan", "pptp", "--server", "vpn.example", "--user", "carol"}, "wan.password:x", {}},
        {"pptp, dynamic refuses an address",
         {"--wan", "pptp", "--ip-mode", "dynamic", "--address", "198.51.100.2", "--server",
          "vpn.example", "--user", "carol"},
         "wan.password:x",
         {{"--address", "not-for-ip-mode"}}},
        {"pptp, fixed needs all three",
         {"--wan", "l2tp", "--address", "198.51.100.2", "--server", "vpn.example", "--user", "c"},
         "wan.password:x",
         {{"--mask", "missing"}, {"--gateway", "missing"}}},
        {"static without its mask: missing, not of the wrong form",
         {"--wan", "static", "--address", "198.51.100.2", "--gateway", "198.51.100.254", "--dns1", "192.0.2.1"},
         "",
         {{"--mask", "missing"}}},
        {"detect: each value by its rule", {"--address", "1.2.3", "--user", "bob"}, "",
         {{"--address", "ipv4"}}},
        {"wireless", {"--wan", "dynamic", "--ssid", "", "--channel", "15"}, "",
         {{"--channel", "channel"}, {"--ssid", "ssid"}}},
        {"wpa2 key too short", {"--wan", "dynamic", "--security", "wpa2"}, "wifi.key:short",
         {{"wifi.key", "key"}}},
        {"wpa2 without its key", {"--ssid", "Home", "--security", "wpa2"}, "",
         {{"wifi.key", "missing"}}},
        {"an open network needs none", {"--ssid", "Home", "--security", "none"}, "", {}},
        {"wep key of 10 digits", {"--wan", "dynamic", "--security", "wep"}, "wifi.key:0123456789",
         {}},
    };
    for (const InputCase& c : cases) {
        std::vector<const char*> args = {"setup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliOptions options;
        // The command line itself must be accepted, or the refusals below would say nothing about
        // the input rules.
        ASSERT_EQ(Parse(args, options).kind, ParseOutcome::Run) << c.name;
        Secrets secrets;
        SecretsError error;
        ASSERT_TRUE(ParseSecrets(c.secrets, secrets, error)) << c.name;
        std::vector<std::pair<std::string, std::string>> refused;
        for (const Refusal& refusal : CheckInputAhead(options, secrets))
            refused.emplace_back(refusal.option, refusal.problem);
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    // Every type of the table has its rules tried here.
    for (const WanTypeRow& type : WanTypes()) {
        bool tried = false;
        // Looks for --wan directly followed by the type's name in some case. Stopping one short of
        // the end keeps i + 1 inside the list. A row added to the table without a case above
        // therefore fails here by name.
        for (const InputCase& c : cases)
            for (std::size_t i = 0; i + 1 < c.args.size(); ++i)
                tried = tried || (std::string_view(c.args[i]) == "--wan" && c.args[i + 1] == type.name);
        EXPECT_TRUE(tried) << type.name << ": no case here";
    }
}

// The wireless settings change when an option or the key asks for it, never when they are
// to be kept, whatever the secrets file holds.
TEST(SetupInput, KeepWirelessKeepsItEvenWithAKeyInTheSecrets) {
    // A key in the secrets is enough to ask for a change, even with no wireless option.
    // --keep-wireless outweighs it, so the same secrets text gives true in the second case and
    // false in the last.
    const struct {
        std::vector<const char*> args;
        const char* secrets;
        bool changes;
    } cases[] = {
        {{"setup"}, "", false},
        {{"setup"}, "wifi.key:a pass phrase", true},
        {{"setup", "--ssid", "Home"}, "", true},
        {{"setup", "--keep-wireless"}, "wifi.key:a pass phrase", false},
    };
    for (const auto& c : cases) {
        CliOptions options;
        Secrets secrets;
        ASSERT_TRUE(ParseInput(c.args, c.secrets, options, secrets));
        EXPECT_EQ(ChangesWireless(options, secrets), c.changes) << c.args.size() << c.secrets;
    }
}

TEST(SetupInput, FieldsLandInTheRecordTrimmedAndTheTunnelAddressByTheProvider) {
    CliOptions options;
    ASSERT_EQ(Parse({"setup", "--wan", "l2tp", "--server", " l2tp.example", "--user", "dave"}, options).kind,
              ParseOutcome::Run);
    WizardSettings settings;
    // Starts from a reset record, so that the values checked below do not depend on what the
    // record held before.
    ResetSettings(settings);
    const WanTypeRow& l2tp = *WanTypeNamed("l2tp");
    // The password is handed over on its own, apart from the options. An empty result means that
    // no field was refused.
    EXPECT_TRUE(ApplyWanOptions(options, std::string("secret"), l2tp, settings).empty());
    EXPECT_EQ(settings.wanType, kWanL2tp);
    // Neither --ip-mode nor --address was given, so the provider assigns the address, and the
    // record carries the fixed text for that in the mask as well.
    EXPECT_TRUE(AddressFromProvider(l2tp, settings));
    EXPECT_EQ(settings.l2tpWan.subnetMask.view(), kAddressByProvider);
    EXPECT_EQ(settings.l2tpWan.serverName.view(), " l2tp.example");  // the page keeps it as typed
    EXPECT_EQ(settings.l2tpWan.password.view(), "secret");
}

// What the router holds and the user did not give is refused as the router's, never as an
// option the user did not type; what the user gave, as that option.
TEST(SetupInput, ARefusedRouterValueIsNamedAsTheRouters) {
    // Stands for what was read from the router; the cases share it, and only the SSID changes from
    // one to the next.
    WirelessReading reading;
    reading.read = true;
    reading.channels = {"Auto", "6"};
    reading.channel = 0;
    reading.security = 2;  // WPA-PSK, holding a key of 5 that no WPA mode takes anew
    reading.key = {"abcde", "abcde"};
    // In the first case the user chose only the mode, so the empty SSID and the key of 5
    // characters are both blamed on the router. In the second the mode stays as it is, and the
    // same key passes. In the third the tab and the one-character key were given by the user and
    // carry the user's names. In the last the router's SSID holds a byte that is not valid UTF-8,
    // and is accepted because it is not being changed.
    const struct {
        std::vector<const char*> args;
        const char* secrets;
        std::string ssid;  // the router's
        std::vector<std::string> refused;
    } cases[] = {
        // Its own key passes under its own mode, not under the one the user chose.
        {{"setup", "--security", "wpa2"}, "", "", {"router.ssid", "router.key"}},
        {{"setup", "--channel", "6"}, "", "Home", {}},
        {{"setup", "--ssid", "\t"}, "wifi.key:x", "Home", {"--ssid", "wifi.key"}},
        {{"setup", "--channel", "6"}, "wifi.key:a pass phrase", "Caf\xE9", {}},
    };
    for (const auto& c : cases) {
        CliOptions options;
        Secrets secrets;
        ASSERT_TRUE(ParseInput(c.args, c.secrets, options, secrets));
        reading.ssid = {c.ssid, c.ssid};
        WizardSettings settings;
        ResetSettings(settings);
        // The record must hold the router's SSID and mode before the options are applied, since
        // whatever the user leaves out is taken from there.
        settings.wireless.ssid = c.ssid;
        settings.wireless.security = kSecurityWpaPsk;
        std::vector<std::string> refused;
        for (const Refusal& refusal : ApplyWirelessOptions(options, secrets, reading, settings))
            refused.push_back(refusal.option);
        EXPECT_EQ(refused, c.refused) << c.args.back();
    }
}

TEST(Report, JsonNamesTheResultAndWhatWasRefused) {
    // A refusal made by hand, so the document is tested without a command being run. The exit
    // status 2 and the result's name both follow from Refused and are not set here.
    Outcome refused = Refused({{"--mask", "subnet-mask", 910012, {}}});
    const Json document = JsonDocument("setup", refused);
    EXPECT_EQ(document["result"], "bad-input");
    EXPECT_EQ(document["exit_code"], 2);
    EXPECT_EQ(document["failure"], "bad-input");
    EXPECT_EQ(document["refusals"][0]["option"], "--mask");
    EXPECT_EQ(document["refusals"][0]["problem"], "subnet-mask");

    // An outcome that nothing was set in counts as done with exit status 0.
    Outcome done;
    done.data["router"] = {{"address", "192.168.123.254"}};
    const Json fine = JsonDocument("find", done);
    // The text is compared whole, so the order of the keys is fixed too: the command, the result
    // and the exit status, then the data at the top level. It also shows that failure, refusals
    // and nat are left out of a successful find.
    EXPECT_EQ(fine.dump(), R"({"command":"find","result":"done","exit_code":0,"router":{"address":"192.168.123.254"}})");
}

// A secured network's key is said to be hidden; an open network has none to hide.
TEST(Report, TheKeyIsHiddenOnlyWhereThereIsOne) {
    g_nLanguage = 0;
    ASSERT_NE(LoadLanguageModule(), nullptr);
    // An empty text would be found in any output, at position 0, and the search below would prove
    // nothing.
    ASSERT_FALSE(Say(kKeyHidden).empty());
    for (const char* security : {"wpa2", "none"}) {
        Outcome done;
        done.data["wireless"] = {{"ssid", "Home"}, {"security", security}};
        char* text = nullptr;
        std::size_t size = 0;
        // The stream writes into memory that it allocates itself. text and size are only reliable
        // once the stream is closed, and the memory then has to be freed by the caller.
        std::FILE* out = open_memstream(&text, &size);
        PrintHuman(out, stderr, "status", done, false);
        std::fclose(out);
        const std::string printed(text, size);
        std::free(text);
        EXPECT_EQ(printed.find(Say(kKeyHidden)) != std::string::npos, std::string(security) != "none")
            << security << ":\n" << printed;
    }
    FreeLanguageModule();
}

// status, setup and diagnose always have "nat", whatever the outcome; find never has.
TEST(Report, EveryStatusSetupAndDiagnoseDocumentHasNat) {
    // Neither this outcome nor the failed one has any nat data, so the key in their documents must
    // come from JsonDocument itself, with null as its value.
    Outcome refused = Refused({{"--mask", "subnet-mask", 910012, {}}});
    Outcome failed;
    failed.exit = Exit::InternetFailed;
    Outcome found;
    found.data["nat"] = {{"address", "10.0.0.2"}, {"kind", "private"}};
    for (const char* command : {"status", "setup", "diagnose"}) {
        for (const Outcome* outcome : {&refused, &failed}) {
            const Json document = JsonDocument(command, *outcome);
            // Asserted before the key is read, because [] on a const document needs the key to
            // exist.
            ASSERT_TRUE(document.contains("nat")) << command;
            EXPECT_TRUE(document["nat"].is_null()) << command;
        }
        EXPECT_EQ(JsonDocument(command, found)["nat"]["kind"], "private");
    }
    EXPECT_FALSE(JsonDocument("find", failed).contains("nat"));
}

TEST(Report, ExitStatusesAreDistinctAndNamed) {
    std::set<std::string_view> names;
    // The set drops repeated names, so 8 entries mean that the codes 0 to 7 all have different
    // ones. A status with a higher code is not covered until the loop's end and the count are
    // raised together.
    for (int code = 0; code <= 7; ++code) names.insert(ResultName(static_cast<Exit>(code)));
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(ResultName(Exit::LoginRefused), "login-refused");
}

// The width is neither the number of bytes nor that of characters: five Chinese characters take 10
// columns, while "Dirección" takes 9 although its accented letter is two bytes long in UTF-8.
TEST(Report, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(DisplayWidth("Router"), 6u);
    EXPECT_EQ(DisplayWidth("路由器位址"), 10u);
    EXPECT_EQ(DisplayWidth("Dirección"), 9u);
}

TEST(Progress, PlainLinesIntoAFileWithoutRepeatsAndAFewCountdownLines) {
    // A temporary file is not a terminal, so Progress writes whole lines instead of redrawing one.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        Progress progress(file);
        progress.Step("Saving");
        progress.Step("Saving");
        // Three calls a second from 12 down to 0 make 39 calls but only four lines: the first
        // value, then 10, 5 and 0. The repeats within a second print nothing.
        for (int second = 12; second >= 0; --second)
            for (int tick = 0; tick < 3; ++tick) progress.Countdown("Restarting", second);
        progress.Step("Checking");
    }
    std::rewind(file);
    std::string text(4096, '\0');
    // Cuts the buffer to the bytes really read, so that the comparison does not see the zeros
    // behind them.
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_EQ(text,
              "Saving\nRestarting.....12\nRestarting.....10\nRestarting.....5\nRestarting.....0\n"
              "Checking\n");
}

// On a terminal narrower than a step's text the redrawn line is cut to fit, its countdown
// seconds kept, so that no wrapped half line stays behind; a dumb terminal gets plain lines.
TEST(Progress, FitsANarrowTerminalAndGivesADumbOnePlainLines) {
    for (const bool dumb : {false, true}) {
        SCOPED_TRACE(dumb ? "TERM=dumb" : "TERM=xterm");
        // Progress has to see a real terminal with a known width, so a pseudo-terminal of 40
        // columns is opened: Progress writes to the slave end and the test reads what arrives at
        // the master end.
        int master = -1, slave = -1;
        winsize size{};
        size.ws_col = 40;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);  // the bytes as written, no line end turned into a return and a newline
        tcsetattr(slave, TCSANOW, &raw);
        // Set before Progress is built, so that it finds this terminal type from its start.
        setenv("TERM", dumb ? "dumb" : "xterm", 1);
        // The stream takes over the slave descriptor, and closing the stream closes that too; it
        // must not be closed a second time.
        std::FILE* terminal = fdopen(slave, "w");
        {
            Progress progress(terminal);
            // 65 columns wide, so it would wrap at 40.
            progress.Step("Reading the router's wireless settings before anything is changed");
            // Only 29 characters but 58 columns, so a cut that counted characters would let it
            // through and the line would wrap.
            progress.Step("路由器正在重新啟動，請稍候，這需要大約一分鐘的時間才能完成");
            progress.Countdown("Waiting for the router to come back after its restart", 25);
        }
        std::fclose(terminal);
        std::string shown;
        char buffer[4096];
        // With the slave end closed, read first hands out what is still waiting and then fails or
        // returns 0, which ends the loop. With the slave still open it would wait for more.
        for (ssize_t got; (got = read(master, buffer, sizeof(buffer))) > 0;) shown.append(buffer, got);
        close(master);
        unsetenv("TERM");
        // A return to the start of the line is the sign of redrawing, so it must be there for
        // xterm and missing for the dumb terminal.
        EXPECT_EQ(shown.find('\r') == std::string::npos, dumb) << shown;
        EXPECT_NE(shown.find(".....25"), std::string::npos) << shown;
        // Every piece between two returns or line ends, without the clearing sequence.
        std::string piece;
        // The added newline closes the last piece, so that it is measured as well.
        for (const char c : shown + "\n") {
            if (c != '\r' && c != '\n') {
                piece += c;
                continue;
            }
            // The sequence is three bytes long and takes no room on the screen, so it is removed
            // before the width is measured.
            if (const auto at = piece.find("\033[K"); at != std::string::npos) piece.erase(at, 3);
            // The dumb terminal gets its lines uncut, so the limit holds only for the redrawn
            // ones: 39 columns, one less than the terminal has.
            if (!dumb) {
                EXPECT_LE(DisplayWidth(piece), 39u) << piece;
            }
            piece.clear();
        }
    }
}

}  // namespace
