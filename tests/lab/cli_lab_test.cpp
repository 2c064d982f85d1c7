// qarvel-cli end to end in the lab: the real program against the simulated router. Setup for
// every WAN type with the router's state read back, each command's JSON field by field, the
// secrets kept out of every process's command line and environment, the input rules refused
// before a request, and the break points of diagnose.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ifaddrs.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "router/discovery.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/validators.h"
#include "setup/connectivity.h"
#include "setup/wan_types.h"
#include "setup/wifi_code.h"
#include "tests/support/chain_faults.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"
#include "tests/support/wan_setups.h"

using namespace qarvel;
using Json = nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

constexpr const char kRouter[] = "192.168.123.254";

struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
    Json json;  // null when out is not one JSON document
};

// A file's whole text; empty when it cannot be read.
std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The one shape of every document, as the man page gives it: each row a name that must be
// there when its condition holds. Every run of these tests that prints a document is held to
// it, so every command and outcome they reach is.
struct RequiredName {
    const char* name;
    bool (*when)(const std::string& command, const std::string& result, int exit);
};
const RequiredName kRequiredNames[] = {
    {"command", [](const std::string&, const std::string&, int) { return true; }},
    {"result", [](const std::string&, const std::string&, int) { return true; }},
    {"exit_code", [](const std::string&, const std::string&, int) { return true; }},
    {"failure",
     [](const std::string& c, const std::string&, int e) { return e != 0 && c != "diagnose"; }},
    {"refusals", [](const std::string&, const std::string& r, int) { return r == "bad-input"; }},
    {"nat", [](const std::string& c, const std::string&,
               int) { return c == "status" || c == "setup" || c == "diagnose"; }},
    {"router", [](const std::string& c, const std::string& r,
                  int) { return r == "done" && c != "diagnose" && c != "history"; }},
    {"break", [](const std::string& c, const std::string& r,
                 int) { return c == "diagnose" && r != "bad-input"; }},
};

// What is wrong with a run's document; nothing for a run that printed none.
std::vector<std::string> ShapeProblems(const Json& document, int exit) {
    std::vector<std::string> problems;
    if (!document.is_object()) return problems;
    const std::string command = document.value("command", "");
    const std::string result = document.value("result", "");
    for (const RequiredName& required : kRequiredNames)
        if (required.when(command, result, exit) && !document.contains(required.name))
            problems.push_back(std::string("no \"") + required.name + "\" in " + document.dump());
    if (document.value("exit_code", -1) != exit)
        problems.push_back("exit_code is not the exit status " + std::to_string(exit));
    if (document.contains("nat") && !document["nat"].is_null() &&
        !(document["nat"].contains("address") && document["nat"].contains("kind")))
        problems.push_back("nat without its address and kind: " + document["nat"].dump());
    return problems;
}

// How secrets reach the program.
enum class SecretsVia { None, File, Stdin };

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-cli-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // A secrets file only its owner may read (mode), and its path.
    std::string SecretsFile(const std::string& text, mode_t mode = 0600) {
        const std::string path = m_folder + "/secrets";
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }

    CliRun Run(Strings args, const std::string& secrets = {}, SecretsVia via = SecretsVia::None,
               const std::string& locale = "C.UTF-8",
               const std::function<void()>& whileRunning = {}) {
        if (via == SecretsVia::File)
            args.insert(args.end(), {"--secrets-file", SecretsFile(secrets)});
        if (via == SecretsVia::Stdin) args.push_back("--secrets-stdin");
        args.insert(args.begin(), test::BinaryDirectory() + "/qarvel-cli");
        const std::string errFile = m_folder + "/stderr";
        test::ChildProcess cli({.argv = args,
                                .env = {{"LC_ALL", locale}, {"LANGUAGE", ""}},
                                .out = test::ChildSpec::Sink::Pipe,
                                .err = test::ChildSpec::Sink::File,
                                .errFile = errFile,
                                .nullInput = via != SecretsVia::Stdin,
                                .input = via == SecretsVia::Stdin ? secrets : std::string()});
        std::atomic<bool> done = false;
        std::thread watcher;
        if (whileRunning)
            watcher = std::thread([&] {
                while (!done) whileRunning();
            });
        CliRun run;
        run.out = cli.Read();
        run.exit = cli.Wait();
        done = true;
        if (watcher.joinable()) watcher.join();
        run.err = FileText(errFile);
        run.json = Json::parse(run.out, nullptr, false);
        if (run.json.is_discarded()) run.json = nullptr;
        for (const std::string& problem : ShapeProblems(run.json, run.exit))
            ADD_FAILURE() << args[1] << "...: " << problem;
        return run;
    }

    std::string m_folder;
};

// The router's effective settings, from its state report (after a login of the test's own).
std::map<std::string, std::string> RouterState() {
    const RouterAccess access{kRouter, 80, "admin", "qtrvw"};
    LoginRouter(kRouter, 80, access.user, access.password);
    return test::SimState(access);
}

// Every process's command line and environment, NULs as they are.
std::string EveryProcessArgumentsAndEnvironment() {
    std::string all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end while it is read: what could be read counts, the rest is gone.
        for (const char* file : {"/cmdline", "/environ"}) {
            const int fd = open((entry.path().string() + file).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                all.append(buffer, static_cast<std::size_t>(n));
            close(fd);
        }
    }
    return all;
}

using test::WanSetup;

// A setup as qarvel-cli is told it: the type (unless the router finds it), each field that is
// no secret as its option, the secrets (the WAN password, a new network's key) as a file or on
// standard input, one row and the next.
struct CliSetup {
    Strings args;
    std::string secrets;
    SecretsVia via = SecretsVia::None;
};

CliSetup CliSetupOf(const WanSetup& row) {
    CliSetup setup;
    const WanTypeRow& type = *WanTypeNamed(row.type);
    if (!row.detected) setup.args = {"--wan", std::string(row.type)};
    if (row.ipMode >= 0)
        setup.args.insert(setup.args.end(), {"--ip-mode", row.ipMode ? "static" : "dynamic"});
    for (const auto& [key, value] : row.fields) {
        const bool secret =
            std::any_of(type.fields.begin(), type.fields.end(),
                        [&](const WanField& f) { return f.key == key && f.secret; });
        if (secret)
            setup.secrets += "wan.password:" + value + "\n";
        else
            setup.args.insert(setup.args.end(), {"--" + key, value});
    }
    if (row.newWireless) {
        setup.args.insert(setup.args.end(),
                          {"--ssid", std::string(test::kNewSsid), "--security", "wpa2"});
        setup.secrets += "wifi.key:" + std::string(test::kNewKey) + "\n";
    }
    const auto rows = test::WanSetups();
    const auto index =
        std::find_if(rows.begin(), rows.end(),
                     [&](const WanSetup& r) { return std::string_view(r.name) == row.name; }) -
        rows.begin();
    if (!setup.secrets.empty()) setup.via = index % 2 ? SecretsVia::Stdin : SecretsVia::File;
    return setup;
}

class EveryWanType : public Cli, public ::testing::WithParamInterface<WanSetup> {};

}  // namespace

TEST_P(EveryWanType, SetsTheRouterUpAndKeepsTheSecretsOutOfSight) {
    const WanSetup& row = GetParam();
    const CliSetup setup = CliSetupOf(row);
    ASSERT_TRUE(test::UseScenario(row.scenario));
    // The values of the secrets, as they would show in a process list.
    Strings secrets;
    std::istringstream lines(setup.secrets);
    for (std::string line; std::getline(lines, line);)
        secrets.push_back(line.substr(line.find(':') + 1));
    std::atomic<int> sightings = 0;
    Strings args = {"setup", "--json"};
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    const CliRun run = Run(args, setup.secrets, setup.via, "C.UTF-8", [&] {
        const std::string seen = EveryProcessArgumentsAndEnvironment();
        for (const std::string& secret : secrets)
            if (seen.find(secret) != std::string::npos) ++sightings;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(sightings, 0) << "a secret showed in a process's command line or environment";
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    ASSERT_TRUE(run.json.is_object()) << run.out;

    const Json& doc = run.json;
    EXPECT_EQ(doc["command"], "setup");
    EXPECT_EQ(doc["result"], "done");
    EXPECT_EQ(doc["exit_code"], 0);
    EXPECT_FALSE(doc.contains("failure"));
    EXPECT_EQ(doc["router"]["address"], kRouter);
    EXPECT_EQ(doc["router"]["web_port"], 80);
    EXPECT_EQ(doc["wan"]["type"], row.type);
    // Each field as typed, trimmed where the field trims; a secret one never.
    for (const WanField& field : WanTypeNamed(row.type)->fields) {
        const auto typed = std::find_if(row.fields.begin(), row.fields.end(),
                                        [&](const auto& f) { return f.first == field.key; });
        const std::string key(field.key);
        if (field.secret)
            EXPECT_FALSE(doc["wan"]["fields"].contains(key));
        else if (typed != row.fields.end())
            EXPECT_EQ(doc["wan"]["fields"][key],
                      field.trim ? std::string(Trim(typed->second)) : typed->second)
                << key;
    }
    const bool wireless = row.newWireless;
    EXPECT_EQ(doc["wireless"]["stored"], wireless);
    if (wireless) {
        EXPECT_EQ(doc["wireless"]["ssid"], "Qarvel Home");
        EXPECT_EQ(doc["wireless"]["security"], "wpa2");
    }
    EXPECT_EQ(doc["test"], (Json{{"ran", true}, {"passed", true}, {"failure", nullptr}}));
    for (const std::string& secret : secrets) {
        EXPECT_EQ(run.out.find(secret), std::string::npos) << "a secret in the report";
        EXPECT_EQ(run.err.find(secret), std::string::npos) << "a secret in the progress";
    }
    // The steps went to standard error, as they ran.
    EXPECT_NE(run.err.find("Restarting the router, please wait.....25"), std::string::npos)
        << run.err;

    const auto state = RouterState();
    for (const auto& [name, value] : row.routerHolds) {
        const auto it = state.find(name);
        EXPECT_TRUE(it != state.end() && it->second == value) << name << " should be " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, EveryWanType, ::testing::ValuesIn(test::WanSetups()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, FindTellsTheAddressesThePortAndTheLoginStyle) {
    const struct {
        const char* scenario;
        const char* login;
        int port;
    } rows[] = {{"login-cgi", "login-page", 80},
                {"login-basic", "http-auth", 80},
                {"dhcp-open", "none", 80},
                {"port81", "none", 81}};
    for (const auto& row : rows) {
        ASSERT_TRUE(test::UseScenario(row.scenario));
        const CliRun run = Run({"find", "--json"});
        ASSERT_EQ(run.exit, 0) << row.scenario << run.err;
        const Json& doc = run.json;
        EXPECT_EQ(doc["command"], "find");
        EXPECT_EQ(doc["result"], "done");
        EXPECT_EQ(doc["pc"]["adapter"], "pc0");
        EXPECT_EQ(doc["pc"]["address"].get<std::string>().rfind("192.168.123.", 0), 0u);
        EXPECT_EQ(doc["pc"]["gateway"], kRouter);
        EXPECT_TRUE(doc["pc"]["dhcp"].is_boolean());
        EXPECT_EQ(doc["pc"]["reaches_router_directly"], true);
        EXPECT_EQ(doc["router"],
                  (Json{{"address", kRouter}, {"web_port", row.port}, {"login", row.login}}))
            << row.scenario;
    }
}

TEST_F(Cli, StatusReadsTheWanAndTheWirelessAndShowsTheKeyOnlyWhenAsked) {
    ASSERT_TRUE(test::UseScenario("isp-pppoe"));
    const CliRun run = Run({"status", "--json"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const Json& doc = run.json;
    EXPECT_EQ(doc["result"], "done");
    EXPECT_EQ(doc["wan"], (Json{{"link", "up"},
                                {"type", "pppoe"},
                                {"address", "198.51.100.2"},
                                {"mask", "255.255.255.0"},
                                {"gateway", "198.51.100.254"},
                                {"dns", {"192.0.2.1", "192.0.2.2"}}}));
    EXPECT_EQ(doc["wireless"]["ssid"], "default");
    EXPECT_EQ(doc["wireless"]["channel"], "11");
    EXPECT_EQ(doc["wireless"]["security"], "none");
    EXPECT_FALSE(doc["wireless"].contains("key"));

    const CliRun shown = Run({"status", "--json", "--show-secrets", "-p"});
    ASSERT_EQ(shown.exit, 0);
    EXPECT_TRUE(shown.json["wireless"].contains("key"));
    EXPECT_NE(shown.out.find("\n  \"wan\": {"), std::string::npos) << "pretty: indented";
}

TEST_F(Cli, TellsAPersonInTheirLanguageAndAScriptInEnglish) {
    ASSERT_TRUE(test::UseScenario("isp-pppoe"));
    const CliRun chinese = Run({"find"}, {}, SecretsVia::None, "zh_TW.UTF-8");
    ASSERT_EQ(chinese.exit, 0);
    EXPECT_TRUE(chinese.json.is_null());
    // Labels in Chinese, values lined up after the widest of them.
    const auto line = chinese.out.find("路由器位址:");
    ASSERT_NE(line, std::string::npos) << chinese.out;
    EXPECT_EQ(chinese.out.substr(line, chinese.out.find('\n', line) - line),
              "路由器位址:        192.168.123.254");
    EXPECT_NE(chinese.err.find("正在"), std::string::npos) << chinese.err;
    const CliRun script = Run({"find", "--json"}, {}, SecretsVia::None, "zh_TW.UTF-8");
    EXPECT_EQ(script.json["router"]["login"], "login-page");
}

TEST_F(Cli, TheRouterPasswordComesFromTheSecretsAndARefusalHasItsOwnExit) {
    ASSERT_TRUE(test::UseScenario("login-cgi-custom"));
    const CliRun refused = Run({"status", "--json"});
    EXPECT_EQ(refused.exit, 4);
    EXPECT_EQ(refused.json["result"], "login-refused");
    EXPECT_EQ(refused.json["failure"], "login-refused");
    const CliRun given =
        Run({"status", "--json"}, "router.password:MyRouter1\n", SecretsVia::Stdin);
    EXPECT_EQ(given.exit, 0) << given.err;
    EXPECT_EQ(given.json["wan"]["link"], "up");
}

// A router step that failed names how, in a fixed word for scripts and a line for people.
TEST_F(Cli, AFailedRouterStepSaysWhy) {
    const struct {
        const char* scenario;
        int exit;
        const char* reason;
        int httpStatus;  // 0: none given
    } cases[] = {
        {"router-silent", 3, "no-answer-to-search", 0},
        // A web interface that does not work is not a refused password.
        {"web-refused", 9, "web-port-refused", 0},
        {"web-not-http", 9, "not-http", 0},
        {"web-error", 9, "http-status", 500},
        {"login-cgi-custom", 4, "password-refused", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(test::UseScenario(c.scenario));
        const CliRun run = Run({"status", "--json"});
        EXPECT_EQ(run.exit, c.exit) << c.scenario;
        EXPECT_EQ(run.json["reason"], c.reason) << c.scenario;
        EXPECT_EQ(run.json.value("http_status", 0), c.httpStatus) << c.scenario;
    }
    // A refusal is said once, with no line that repeats it; a failure of the web interface
    // gets the line that says what it did.
    CliRun said = Run({"status"});
    EXPECT_EQ(said.err.find("Detail:"), std::string::npos) << said.err;
    ASSERT_TRUE(test::UseScenario("web-error"));
    said = Run({"status"});
    EXPECT_NE(said.err.find("Detail: the router's web interface answered with HTTP error 500."), std::string::npos)
        << said.err;
}

// A fixed address that cannot reach the router, with a DHCP server on the network: the
// command says in its own words which option switches the addressing; the wizard's "Click
// Next" is not on its progress.
TEST_F(Cli, AFixedAddressElsewhereIsToldInTheCommandsWords) {
    ASSERT_TRUE(test::UseScenario("fixed-other-subnet"));
    const CliRun run = Run({"status"});
    EXPECT_EQ(run.exit, 3);
    EXPECT_NE(run.err.find("--switch-addressing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Click Next"), std::string::npos) << run.err;
    EXPECT_EQ(Run({"status", "--json"}).json["failure"], "pc-cannot-reach-router");
}

// The router comes back from its restart on its old channel: the setup fails and says which
// field holds what.
TEST_F(Cli, ASettingTheRouterDidNotTakeFailsTheSetup) {
    ASSERT_TRUE(test::UseScenario("keeps-channel"));
    const CliRun run = Run({"setup", "--json", "--wan", "dynamic", "--channel", "6"});
    EXPECT_EQ(run.exit, 5) << run.err;
    EXPECT_EQ(run.json["failure"], "settings-not-taken");
    EXPECT_EQ(run.json["difference"],
              (Json{{"field", "wireless.channel"}, {"written", "6"}, {"read", "11"}}));
    EXPECT_FALSE(run.json.contains("test")) << "no test after a failed store";
    EXPECT_NE(run.err.find("Channel is \"11\" where \"6\" was written"), std::string::npos)
        << run.err;
}

// A WAN address that means a second translation is named, in words and in the document; the
// Wi-Fi's code is drawn for the router's own settings.
TEST_F(Cli, StatusAndDiagnoseTellWhatTheWanAddressMeans) {
    const struct {
        const char* scenario;
        Json nat;
    } cases[] = {
        {"double-nat", {{"address", "10.0.0.2"}, {"kind", "private"}}},
        {"cgnat", {{"address", "100.72.14.9"}, {"kind", "shared"}}},
        {"isp-dynamic", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(test::UseScenario(c.scenario));
        EXPECT_EQ(Run({"status", "--json"}).json["nat"], c.nat) << c.scenario;
        const CliRun diagnose = Run({"diagnose", "--json"});
        EXPECT_EQ(diagnose.exit, 0) << c.scenario;
        EXPECT_EQ(diagnose.json["nat"], c.nat) << c.scenario;
    }
    ASSERT_TRUE(test::UseScenario("double-nat"));
    const CliRun said = Run({"diagnose"});
    EXPECT_NE(said.out.find("is a private address"), std::string::npos) << said.out;
}

TEST_F(Cli, StatusDrawsTheCodeThatJoinsTheRoutersWifi) {
    ASSERT_TRUE(test::UseScenario("isp-dynamic"));
    const CliRun run = Run({"status", "--qr"});
    ASSERT_EQ(run.exit, 0);
    WirelessSettings wireless;  // what the simulated router holds from the start
    wireless.ssid = "default";
    wireless.security = kSecurityNone;
    const std::string code = QrCodeForTerminal(MakeQrCode(WifiJoinText(wireless)));
    EXPECT_NE(run.out.find(code), std::string::npos) << run.out;
    EXPECT_EQ(Run({"status", "--qr", "--json"}).out.find("\u2588"), std::string::npos)
        << "no code in the document";
}

namespace {

// qarvel-cli on a terminal of its own, answering each "Router password: " it asks with
// answer (or sending it signal instead, when one is given); what the terminal showed, and the
// exit status (128 + the signal that ended it).
struct TerminalRun {
    std::string shown;
    int exit = -1;
    int questions = 0;
};
TerminalRun RunOnTerminal(const Strings& args, const std::string& answer, int signal = 0) {
    const std::string program = test::BinaryDirectory() + "/qarvel-cli";
    TerminalRun run;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const std::string line = answer + "\n";
    for (char buffer[512];;) {
        pollfd readable{.fd = terminal, .events = POLLIN, .revents = 0};
        if (poll(&readable, 1, 30000) <= 0) break;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        run.shown.append(buffer, static_cast<std::size_t>(n));
        // Every question asked since the last answer gets one.
        int asked = 0;
        for (std::size_t at = 0;
             (at = run.shown.find("Router password: ", at)) != std::string::npos; ++at)
            ++asked;
        for (; run.questions < asked; ++run.questions) {
            if (signal) {
                kill(pid, signal);
                continue;
            }
            if (write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

}  // namespace

// --ask: the router password typed on the terminal, which does not show it.
TEST_F(Cli, AskTakesThePasswordFromTheTerminalWithoutEcho) {
    ASSERT_TRUE(test::UseScenario("login-cgi-custom"));
    const TerminalRun run = RunOnTerminal({"status", "--json", "--ask"}, "MyRouter1");
    EXPECT_EQ(run.questions, 1) << run.shown;
    EXPECT_EQ(run.exit, 0) << run.shown;
    EXPECT_EQ(run.shown.find("MyRouter1"), std::string::npos) << "the terminal echoed the password";
    EXPECT_NE(run.shown.find(R"("result":"done")"), std::string::npos) << run.shown;
}

// Stopped at the question: the document is still written, and says that nothing was changed.
TEST_F(Cli, AskStoppedAtTheQuestionStillPrintsItsDocument) {
    ASSERT_TRUE(test::UseScenario("login-cgi-custom"));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const TerminalRun run = RunOnTerminal({"status", "--json", "--ask"}, "", signal);
        EXPECT_EQ(run.exit, 128 + signal) << run.shown;
        EXPECT_NE(run.shown.find(R"("result":"interrupted")"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find(R"("reason":"nothing-changed")"), std::string::npos) << run.shown;
    }
}

// --ask with a wrong password: each question again says that the router refused the last one
// and how many tries are left; the end does not advise the --ask that was used.
TEST_F(Cli, AskSaysWhyItAsksAgain) {
    ASSERT_TRUE(test::UseScenario("login-cgi-custom"));
    const TerminalRun run = RunOnTerminal({"status", "--ask"}, "wrong");
    EXPECT_EQ(run.questions, 3) << run.shown;
    EXPECT_EQ(run.exit, 4) << run.shown;
    EXPECT_NE(run.shown.find("The router refused the password. Tries left: 2."), std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("Tries left: 1."), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("with every password typed"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("use --ask"), std::string::npos) << run.shown;
}

namespace {

struct BadInput {
    const char* name;
    Strings args;
    std::string secrets;
    SecretsVia via;
    const char* option;
    const char* problem;
};

}  // namespace

TEST_F(Cli, BadInputExitsBeforeTheRouterIsAskedAnything) {
    ASSERT_TRUE(test::UseScenario("isp-static"));
    const Strings staticWan = {"setup",     "--wan",          "static", "--mask",   "255.255.255.0",
                               "--gateway", "198.51.100.254", "--dns1", "192.0.2.1"};
    const auto with = [](Strings args, const Strings& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const BadInput cases[] = {
        {"a secret as an option",
         {"setup", "--wan", "dynamic", "--password", "x"},
         "",
         SecretsVia::None,
         "--password",
         "secret-as-option"},
        {"an address that is none", with(staticWan, {"--address", "198.51.100"}), "",
         SecretsVia::None, "--address", "ipv4"},
        {"a field of another type", with(staticWan, {"--address", "198.51.100.2", "--user", "x"}),
         "", SecretsVia::None, "--user", "not-for-type"},
        {"a channel out of range",
         {"setup", "--wan", "dynamic", "--channel", "15"},
         "",
         SecretsVia::None,
         "--channel",
         "channel"},
        {"a network name too long",
         {"setup", "--wan", "dynamic", "--ssid", std::string(33, 'n')},
         "",
         SecretsVia::None,
         "--ssid",
         "ssid"},
        {"a WPA key too short",
         {"setup", "--wan", "dynamic", "--security", "wpa2"},
         "wifi.key:short\n",
         SecretsVia::File,
         "wifi.key",
         "key"},
        {"a password too long",
         {"setup", "--wan", "pppoe", "--user", "alice"},
         "wan.password:" + std::string(65, 'p') + "\n",
         SecretsVia::Stdin,
         "wan.password",
         "too-long"},
        {"no WAN password",
         {"setup", "--wan", "pppoe", "--user", "alice"},
         "",
         SecretsVia::None,
         "wan.password",
         "missing"},
        {"a secrets line of nonsense",
         {"status"},
         "nonsense\n",
         SecretsVia::Stdin,
         "--secrets-stdin",
         "secrets-bad-line"},
        {"no such type", {"setup", "--wan", "cable"}, "", SecretsVia::None, "usage", "usage"},
        {"keep and change the wireless",
         {"setup", "--keep-wireless", "--ssid", "x"},
         "",
         SecretsVia::None,
         "usage",
         "usage"},
        {"a secured network without its key",
         {"setup", "--ssid", "Home", "--security", "wpa2"},
         "",
         SecretsVia::None,
         "wifi.key",
         "missing"},
        {"a misspelt command", {"fnd"}, "", SecretsVia::None, "fnd", "not-understood"},
        {"an option that is none", {"-v"}, "", SecretsVia::None, "-v", "not-understood"},
        {"an option setup does not take", {"setup", "--ssdi", "x"}, "", SecretsVia::None, "--ssdi",
         "not-understood"},
    };
    for (const BadInput& c : cases) {
        const std::size_t before = test::LabRequestTargets().size();
        Strings args = c.args;
        args.push_back("--json");
        const CliRun run = Run(args, c.secrets, c.via);
        EXPECT_EQ(run.exit, 2) << c.name;
        EXPECT_EQ(run.json["result"], "bad-input") << c.name;
        EXPECT_EQ(run.json["refusals"][0]["option"], c.option) << c.name;
        EXPECT_EQ(run.json["refusals"][0]["problem"], c.problem) << c.name;
        EXPECT_EQ(test::LabRequestTargets().size(), before) << c.name << ": the router was asked";
    }

    // The word that was not understood is named, with the command meant; a usage error names
    // its command in the document.
    const CliRun misspelt = Run({"stauts"});
    EXPECT_EQ(misspelt.exit, 2);
    EXPECT_NE(misspelt.err.find("stauts: not understood; did you mean 'status'?"),
              std::string::npos)
        << misspelt.err;
    EXPECT_EQ(Run({"setup", "--wan", "carrier-pigeon", "--json"}).json["command"], "setup");
    const CliRun keyless = Run({"setup", "--ssid", "Home", "--security", "wpa2"});
    EXPECT_NE(keyless.err.find("A key is needed for wpa2: give wifi.key:"), std::string::npos)
        << keyless.err;
    for (const char* help : {"help", "-h"}) {
        const CliRun run = Run({help});
        EXPECT_EQ(run.exit, 0) << help;
        EXPECT_NE(run.out.find("Usage: qarvel-cli"), std::string::npos) << help;
    }
    // The help in the user's language; a command's help names the options it takes from
    // before it.
    const CliRun chinese = Run({"--help"}, {}, SecretsVia::None, "zh_TW.UTF-8");
    EXPECT_NE(chinese.out.find("用法: qarvel-cli"), std::string::npos) << chinese.out;
    EXPECT_NE(chinese.out.find("在標準輸出印出一份 JSON 文件"), std::string::npos) << chinese.out;
    const CliRun setupHelp = Run({"setup", "--help"});
    EXPECT_NE(setupHelp.out.find("--json, -p, --secrets-file FILE"), std::string::npos)
        << setupHelp.out;

    // A secrets file others may read is refused, and says how to mend it.
    const std::string open = SecretsFile("wan.password:x\n", 0644);
    const CliRun run = Run({"setup", "--wan", "pppoe", "--user", "a", "--secrets-file", open});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("chmod 600"), std::string::npos) << run.err;
}

namespace {

class ChainDiagnosis : public Cli, public ::testing::WithParamInterface<test::ChainFault> {};

}  // namespace

// Where the chain breaks, why and what to do, for the document and for a person.
TEST_P(ChainDiagnosis, SaysWhereTheChainBreaksWhyAndWhatToDo) {
    const test::ChainFault& fault = GetParam();
    ASSERT_TRUE(test::UseScenario(fault.scenario));
    const CliRun run = Run({"diagnose", "--json"});
    EXPECT_EQ(run.exit, fault.exit) << run.err;
    EXPECT_EQ(run.json["break"], fault.breaksAt ? Json(fault.breaksAt) : Json(nullptr));
    const CauseRow& cause = CauseRowOf(fault.cause);
    EXPECT_EQ(run.json["cause"], cause.name.empty() ? Json(nullptr) : Json(cause.name));
    EXPECT_EQ(run.json["fix"], cause.fixName.empty() ? Json(nullptr) : Json(cause.fixName));
    // The links in order; none before the break fails (a VPN leaves some not checked), the
    // break does, and the ones after it were not reached or not checked.
    Strings names;
    bool before = true;
    for (const Json& link : run.json["links"]) {
        names.push_back(link["name"]);
        if (fault.breaksAt && link["name"] == fault.breaksAt) {
            EXPECT_EQ(link["works"], false);
            before = false;
        } else if (before) {
            EXPECT_NE(link["works"], false) << link["name"];
        }
    }
    EXPECT_EQ(names,
              (Strings{"pc", "router", "login", "wan", "gateway", "dns", "internet", "web-host"}));
    // A person reads the same verdict, its cause and the fix in words.
    const CliRun said = Run({"diagnose"});
    EXPECT_EQ(said.exit, fault.exit);
    EXPECT_NE(said.out.find(fault.breaksAt ? "The chain breaks at:" : "Every link"),
              std::string::npos)
        << said.out;
    if (cause.text)
        EXPECT_NE(said.out.find(test::Worded(cause.text, fault.arguments)), std::string::npos)
            << said.out;
    if (cause.fix)
        EXPECT_NE(said.out.find("What to do: " + test::Worded(cause.fix, fault.arguments)),
                  std::string::npos)
            << said.out;
    EXPECT_EQ(said.out.find("()"), std::string::npos)
        << "a link with nothing to show: " << said.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, ChainDiagnosis, ::testing::ValuesIn(test::ChainFaults()), [](const auto& info) {
    std::string name = info.param.scenario;
    std::erase(name, '-');
    return name;
});

namespace {

// A setup that goes wrong: what it says, its exit status, and what the router holds afterwards.
struct SetupFault {
    const char* name;
    const char* scenario;
    Strings args;
    std::string secrets;
    int exit;
    const char* result;
    const char* failure;
    const char* reason;                        // null: none in the document
    const char* said;                          // a piece of what standard error says
    std::map<std::string, std::string> holds;  // the router's state afterwards
};

void PrintTo(const SetupFault& fault, std::ostream* out) {
    *out << fault.name;
}

class SetupFaults : public Cli, public ::testing::WithParamInterface<SetupFault> {};

const SetupFault kSetupFaults[] = {
    {"KeyKept",
     "keeps-key",
     {"--wan", "dynamic", "--ssid", "Home", "--security", "wpa2"},
     "wifi.key:a new pass phrase\n",
     5,
     "store-failed",
     "settings-not-taken",
     nullptr,
     "Key is \"\" where \"*****************\" was written",
     {{"wireless.ssid", "Home"}, {"wireless.key", ""}}},
    {"PppoePasswordNotTakenByTheProvider",
     "isp-pppoe",
     {"--wan", "pppoe", "--user", "alice@isp", "--keep-wireless", "--no-test"},
     "wan.password:wrong\n",
     5,
     "not-confirmed",
     "not-confirmed",
     "wan-link-down",
     "its pages do not show User name",
     {{"wan.link", "down"}, {"wan.IW0", "wrong"}}},
    // The same with the test: still not confirmed, and the document says what the test found.
    {"PppoePasswordNotTakenThenTested",
     "isp-pppoe",
     {"--wan", "pppoe", "--user", "alice@isp", "--keep-wireless"},
     "wan.password:wrong\n",
     5,
     "not-confirmed",
     "not-confirmed",
     "wan-link-down",
     "its pages do not show User name",
     {{"wan.link", "down"}, {"wan.IW0", "wrong"}}},
    {"WebServerHangsAfterTheRestart",
     "web-hangs-after-restart",
     {"--wan", "dynamic", "--ssid", "New name"},
     "",
     5,
     "not-confirmed",
     "not-confirmed",
     "pages-unreadable",
     "could not be read afterwards",
     {{"wireless.ssid", "New name"}}},
    {"RestartRefused",
     "reboot-refused",
     {"--wan", "dynamic", "--ssid", "New name"},
     "",
     5,
     "store-failed",
     "restart-refused",
     nullptr,
     "has not applied them",
     {{"wireless.ssid", "default"}}},
    {"WebServerSilent",
     "web-silent",
     {"--wan", "dynamic"},
     "",
     9,
     "web-interface-failed",
     "web-interface-failed",
     "no-answer",
     "web interface does not work",
     {}},
};

}  // namespace

TEST_P(SetupFaults, TellTheTruthAndWhatTheRouterHolds) {
    const SetupFault& fault = GetParam();
    ASSERT_TRUE(test::UseScenario(fault.scenario));
    Strings args = {"setup", "--json"};
    args.insert(args.end(), fault.args.begin(), fault.args.end());
    const std::size_t before = test::LabRequestTargets().size();
    const CliRun run =
        Run(args, fault.secrets, fault.secrets.empty() ? SecretsVia::None : SecretsVia::Stdin);
    const std::size_t asked = test::LabRequestTargets().size() - before;
    EXPECT_EQ(run.exit, fault.exit) << run.err;
    EXPECT_EQ(run.json["result"], fault.result);
    EXPECT_EQ(run.json["failure"], fault.failure);
    EXPECT_EQ(run.json.value("reason", Json(nullptr)),
              fault.reason ? Json(fault.reason) : Json(nullptr));
    EXPECT_NE(run.err.find(fault.said), std::string::npos) << run.err;
    // No test after a store that did not pass; after one the down link left unconfirmed, the
    // test's result (the link is down), or that it did not run.
    const bool linkDown = fault.reason && std::string(fault.reason) == "wan-link-down";
    EXPECT_EQ(run.json.contains("test"), linkDown) << run.out;
    if (linkDown) {
        const bool tested = std::find(fault.args.begin(), fault.args.end(), "--no-test") == fault.args.end();
        EXPECT_EQ(run.json["test"]["ran"], tested);
        EXPECT_EQ(run.json["test"]["failure"], tested ? Json("wan-link-down") : Json(nullptr));
    }
    // The secrets never show, not even where they differ.
    for (const char* secret : {"a new pass phrase", "wrong"}) {
        if (fault.secrets.find(secret) == std::string::npos) continue;
        EXPECT_EQ(run.out.find(secret), std::string::npos);
        EXPECT_EQ(run.err.find(secret), std::string::npos);
    }
    // A web interface that does not work is asked once past the search's port probe, not once
    // per try of the login.
    if (fault.exit == 9) {
        EXPECT_EQ(asked, 2u) << "the port probe and one page";
    }
    if (!fault.holds.empty()) {
        // The run logged this PC in; a router whose web server hangs still tells the test.
        const auto state = test::SimState({kRouter, 80, "admin", "qtrvw"});
        for (const auto& [name, value] : fault.holds) EXPECT_EQ(state.at(name), value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, SetupFaults, ::testing::ValuesIn(kSetupFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The progress tells steps, not verdicts: in a setup whose DNS servers are silent no line says
// the Internet connection works before the failure says they do not answer.
TEST_F(Cli, TheProgressStatesNoVerdictTheRunContradicts) {
    ASSERT_TRUE(test::UseScenario("dns-silent"));
    const CliRun run = Run({"setup", "--wan", "dynamic", "--keep-wireless"});
    EXPECT_EQ(run.exit, 6) << run.err;
    EXPECT_NE(run.err.find("Checking the DNS servers...\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("works"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The DNS servers do not answer."), std::string::npos) << run.err;
}

// Every field written is in the document with what the router showed of it; the ones its
// pages do not show are said to be not checked, in words as well.
TEST_F(Cli, SetupNamesEveryFieldItCompared) {
    ASSERT_TRUE(test::UseScenario("isp-pppoe"));
    const CliRun run =
        Run({"setup", "--json", "--wan", "pppoe", "--user", "alice@isp", "--ssid", "Home",
             "--security", "wpa2", "--no-test"},
            "wan.password:pppoe-secret\nwifi.key:a pass phrase\n", SecretsVia::Stdin);
    ASSERT_EQ(run.exit, 0) << run.err;
    std::map<std::string, std::string> verdicts;
    for (const Json& field : run.json["readback"]) verdicts[field["field"]] = field["verdict"];
    EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"wireless.ssid", "same"},
                                                            {"wireless.channel", "same"},
                                                            {"wireless.security", "same"},
                                                            {"wireless.key", "same"},
                                                            {"wan.type", "same"},
                                                            {"wan.user", "not-checked"},
                                                            {"wan.password", "not-checked"},
                                                            {"wan.service", "not-checked"}}));
    for (const Json& field : run.json["readback"]) {
        if (field.value("secret", false)) {
            EXPECT_TRUE(field["written"].is_null() && field["read"].is_null());
        }
    }
    const CliRun said =
        Run({"setup", "--wan", "pppoe", "--user", "alice@isp", "--keep-wireless", "--no-test"},
            "wan.password:pppoe-secret\n", SecretsVia::Stdin);
    EXPECT_NE(said.out.find("Not checked, since the router's pages do not show them: User name"),
              std::string::npos)
        << said.out;
}

// Two setups of one router: the second is refused at once, says who holds it, and writes nothing.
TEST_F(Cli, OneSetupOfARouterAtATime) {
    ASSERT_TRUE(test::UseScenario("isp-dynamic"));
    const char* folder = std::getenv("QARVEL_LOCK_DIR");
    ASSERT_NE(folder, nullptr) << "the lab names the lock folder";
    const std::string path = std::string(folder) + "/qarvel-" + kRouter + ".lock";
    const int held = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::size_t before = test::LabRequestTargets().size();
    const CliRun refused = Run({"setup", "--json", "--wan", "dynamic", "--ssid", "Mine"});
    const Strings targets = test::LabRequestTargets();
    EXPECT_EQ(refused.exit, 8) << refused.err;
    EXPECT_EQ(refused.json["result"], "busy");
    EXPECT_EQ(refused.json["holder"]["pid"], getpid());
    EXPECT_NE(refused.err.find("process " + std::to_string(getpid())), std::string::npos)
        << refused.err;
    for (std::size_t i = before; i < targets.size(); ++i)
        for (const char* write : {"/cgi-bin/wlap", "/cgi-bin/prim", "/cgi-bin/rebo"})
            EXPECT_NE(targets[i].rfind(write, 0), 0u) << "written while another setup runs";
    close(held);  // a holder that ends frees it
    EXPECT_EQ(Run({"setup", "--json", "--wan", "dynamic", "--ssid", "Mine", "--no-test"}).exit, 0);
}

// Router texts and words that are not UTF-8, or carry terminal sequences: each row the command,
// what it prints, and (for a setup) the bytes the router holds afterwards. Nothing aborts; the
// document is always one document; a name the user keeps goes back byte for byte.
TEST_F(Cli, OutsideBytesNeverStopAReport) {
    const std::string cafe = "Caf\xC3\xA9\xC3\xBF";  // Caf\xe9\xff read as Windows-1252
    const struct {
        const char* name;
        const char* scenario;
        Strings args;
        int exit;
        std::string pointer, value;  // in the document
        std::string said;            // on a terminal (the run without --json)
        std::string written;         // the wireless request carries this, when set
    } rows[] = {
        {"Latin-1 name", "ssid-latin1", {"status"}, 0, "/wireless/ssid", cafe, cafe, ""},
        {"Latin-1 key shown", "ssid-latin1", {"status", "--show-secrets"}, 0, "/wireless/key",
         "cl\xC3\xA9" "1234567", "", ""},
        {"Big5 name", "ssid-big5", {"--router-encoding", "CP950", "status"}, 0, "/wireless/ssid",
         "\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE8\xB7\xAF", "\xE4\xB8\xAD\xE6\x96\x87", ""},
        {"kept name and key", "ssid-latin1",
         {"setup", "--wan", "dynamic", "--channel", "6", "--no-test"}, 0, "/wireless/ssid", cafe, "",
         "ZN=Caf%E9%FF&"},
        {"a word that is no command", "ssid-latin1", {"f\xFFnd"}, 2, "/refusals/0/option",
         "f\xEF\xBF\xBDnd", "f\xEF\xBF\xBDnd", ""},
        {"an escape in a word", "ssid-latin1", {"\x1B]0;owned\x07status\x1B[2J"}, 2, "/refusals/0/option",
         "status", "status", ""},
        {"unknown code page", "ssid-latin1", {"--router-encoding", "NO-SUCH", "status"}, 2,
         "/refusals/0/problem", "unknown-encoding", "NO-SUCH", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(test::UseScenario(row.scenario));
        Strings args = row.args;
        args.push_back("--json");
        const CliRun run = Run(args);
        EXPECT_EQ(run.exit, row.exit) << run.err;
        ASSERT_FALSE(run.json.is_null()) << run.out;
        EXPECT_EQ(run.json.value(Json::json_pointer(row.pointer), Json()), row.value) << run.out;
        EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
        if (!row.written.empty()) {
            bool sent = false;
            for (const std::string& target : test::LabRequestTargets())
                sent = sent || (target.rfind("/cgi-bin/wlap", 0) == 0 && target.find(row.written) != std::string::npos &&
                                target.find("cl%E91234567") != std::string::npos);
            EXPECT_TRUE(sent) << "the router's own bytes were not written back";
            const CliRun after = Run({"status", "--json"});
            EXPECT_EQ(after.json["wireless"]["ssid"], cafe);
        }
        if (row.said.empty()) continue;
        const CliRun said = Run(row.args);
        EXPECT_EQ(said.exit, row.exit);
        EXPECT_NE((said.out + said.err).find(row.said), std::string::npos) << said.out << said.err;
        EXPECT_EQ((said.out + said.err).find('\x1B'), std::string::npos);
    }
}

// Another user of the PC leaves something at the lock's path: a pipe, a link, a folder. The
// setup neither waits nor crashes: it names the path and its owner, exits 1, and writes nothing.
TEST_F(Cli, ALockPathTakenByAnotherUserIsNamed) {
    ASSERT_TRUE(test::UseScenario("isp-dynamic"));
    const char* folder = std::getenv("QARVEL_LOCK_DIR");
    ASSERT_NE(folder, nullptr) << "the lab names the lock folder";
    const std::string path = std::string(folder) + "/qarvel-" + kRouter + ".lock";
    const struct {
        const char* name;
        std::function<int()> plant;
    } rows[] = {
        {"a pipe", [&] { return mkfifo(path.c_str(), 0666); }},
        {"a link", [&] { return symlink("/etc/shadow", path.c_str()); }},
        {"a folder", [&] { return mkdir(path.c_str(), 0700); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path);
        ASSERT_EQ(row.plant(), 0);
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        const std::size_t before = test::LabRequestTargets().size();
        const CliRun run = Run({"setup", "--json", "--wan", "dynamic", "--ssid", "Mine", "--no-test"});
        EXPECT_EQ(run.exit, 1) << run.err;
        EXPECT_EQ(run.json["failure"], "lock-path-taken");
        EXPECT_EQ(run.json["lock"]["path"], path);
        EXPECT_EQ(run.json["lock"]["owner"], "nobody");
        EXPECT_NE(run.err.find(path + " is not a lock file of this program (it belongs to nobody)"),
                  std::string::npos)
            << run.err;
        const Strings targets = test::LabRequestTargets();
        for (std::size_t i = before; i < targets.size(); ++i)
            for (const char* write : {"/cgi-bin/wlap", "/cgi-bin/prim", "/cgi-bin/rebo"})
                EXPECT_NE(targets[i].rfind(write, 0), 0u) << "written without the lock";
    }
    std::filesystem::remove_all(path);
}

// Another user of the PC (no privilege: UDP 1900 and a port above 1024) answers every UPnP
// search as a "Connected" gateway, and sends its description a byte every 4 s. diagnose is not
// held by it, and still finds what the real router says.
TEST_F(Cli, AnotherUsersUpnpAnswerNeitherHoldsNorFoolsDiagnose) {
    ASSERT_TRUE(test::UseScenario("upnp-mismatch"));
    // The PC's own address, where the fake's description is served.
    std::string pcAddress;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && std::string(entry->ifa_name) == "pc0")
            pcAddress = inet_ntoa(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
    freeifaddrs(list);
    ASSERT_FALSE(pcAddress.empty());
    const pid_t fake = fork();
    ASSERT_GE(fake, 0);
    if (fake == 0) {
        setpgid(0, 0);
        if (!test::BecomeNobody()) _exit(100);
        const int web = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        socklen_t length = sizeof(at);
        if (bind(web, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 || listen(web, 8) != 0 ||
            getsockname(web, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            _exit(101);
        const int ssdp = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(ssdp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in port{};
        port.sin_family = AF_INET;
        port.sin_port = htons(1900);
        ip_mreq group{};
        group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
        if (bind(ssdp, reinterpret_cast<sockaddr*>(&port), sizeof(port)) != 0 ||
            setsockopt(ssdp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)) != 0)
            _exit(102);
        const std::string location = "http://" + pcAddress + ":" + std::to_string(ntohs(at.sin_port)) + "/d.xml";
        for (;;) {
            pollfd both[2] = {{ssdp, POLLIN, 0}, {web, POLLIN, 0}};
            poll(both, 2, -1);
            if (both[0].revents & POLLIN) {
                char request[1500];
                sockaddr_in from{};
                socklen_t fromLength = sizeof(from);
                if (recvfrom(ssdp, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0) {
                    for (const char* type : {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                             "urn:schemas-upnp-org:device:InternetGatewayDevice:2"}) {
                        const std::string answer = std::string("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: ") +
                                                   type + "\r\nUSN: uuid:fake::" + type + "\r\nLOCATION: " +
                                                   location + "\r\n\r\n";
                        sendto(ssdp, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
                    }
                }
            }
            if ((both[1].revents & POLLIN) && fork() == 0) {
                const int peer = accept(web, nullptr, nullptr);
                const std::string slow = "HTTP/1.0 200 OK\r\n\r\n<root><device>Connected";
                for (char c : slow) {
                    if (send(peer, &c, 1, MSG_NOSIGNAL) != 1) _exit(0);
                    sleep(4);
                }
                _exit(0);
            }
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Run({"diagnose", "--json"});
    const auto took = std::chrono::steady_clock::now() - start;
    kill(-fake, SIGKILL);
    kill(fake, SIGKILL);
    waitpid(fake, nullptr, 0);
    EXPECT_EQ(run.json["cause"], "external-address-mismatch") << run.out;
    // Unbounded, the trickle held diagnose for minutes; a wide margin over the deadline.
    EXPECT_LT(took, std::chrono::seconds(120));
}

namespace {

// The documents of a JSON Lines output, one a line.
std::vector<Json> JsonLines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        if (!line.empty()) lines.push_back(Json::parse(line, nullptr, false));
    return lines;
}

}  // namespace

// Watching over time: the provider's gateway silent is one outage with its cause, a change line
// as it begins, and the summary; a second monitor refuses to write; one killed leaves its
// outage open, and the next run closes it at the last sample written; a damaged history is
// moved aside, never deleted.
TEST_F(Cli, MonitorFindsTheOutageAndKeepsItsHistory) {
    ASSERT_TRUE(test::UseScenario("gateway-silent"));
    const std::string state = m_folder + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string bin = test::BinaryDirectory() + "/qarvel-cli";

    test::ChildProcess first({.argv = {bin, "monitor", "--interval", "2", "--json"},
                              .env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}},
                              .out = test::ChildSpec::Sink::Pipe,
                              .err = test::ChildSpec::Sink::Null,
                              .nullInput = true});
    ASSERT_TRUE(first.Started());
    bool opened = false;
    for (int i = 0; i < 300 && !opened; ++i) {
        const CliRun history = Run({"history", "--json", "--since", "1h"});
        // Any answer but one with the outage (an error has no "outages") is not yet.
        opened = history.json.contains("outages") && !history.json.at("outages").empty();
        if (!opened) usleep(100000);
    }
    ASSERT_TRUE(opened) << "no outage of the silent gateway";
    const CliRun second = Run({"monitor", "--json", "--duration", "4s"});
    EXPECT_EQ(second.exit, 8) << second.out;
    EXPECT_EQ(second.json["failure"], "monitor-running");
    kill(first.Pid(), SIGKILL);  // as a crash: nothing closed
    first.Wait();

    CliRun history = Run({"history", "--json", "--since", "1h"});
    ASSERT_EQ(history.json["outages"].size(), 1u) << history.out;
    EXPECT_EQ(history.json["outages"][0]["link"], "gateway");
    EXPECT_EQ(history.json["outages"][0]["cause"], "provider-gateway-silent");
    EXPECT_TRUE(history.json["outages"][0]["end"].is_null()) << "open until a run closes it";

    const CliRun next = Run({"monitor", "--json", "--duration", "6s", "--interval", "2"});
    EXPECT_EQ(next.exit, 0) << next.err;
    const std::vector<Json> lines = JsonLines(next.out);
    ASSERT_GE(lines.size(), 2u) << next.out;
    EXPECT_EQ(lines.front()["link"], "gateway");
    EXPECT_EQ(lines.front()["works"], false);
    EXPECT_EQ(lines.front()["cause"], "provider-gateway-silent");
    EXPECT_EQ(lines.back()["command"], "monitor");
    history = Run({"history", "--json", "--since", "1h"});
    ASSERT_EQ(history.json["outages"].size(), 2u) << history.out;
    const Json& killed = history.json["outages"][0];
    EXPECT_EQ(killed["end_reason"], "monitor-stopped");
    EXPECT_FALSE(killed["end"].is_null());
    EXPECT_LE(killed["end"].get<std::string>(), history.json["outages"][1]["start"].get<std::string>());
    const CliRun csv = Run({"history", "--csv", "--since", "1h"});
    EXPECT_EQ(csv.out.rfind("start,end,seconds,link,cause,end_reason\n", 0), 0u) << csv.out;

    // Damaged: moved aside with the date, a new history begun.
    const std::string file = state + "/qarvel/history.sqlite";
    std::ofstream(file, std::ios::trunc) << std::string(4096, 'x');
    const CliRun after = Run({"monitor", "--duration", "2s"});
    EXPECT_EQ(after.exit, 0) << after.err;
    EXPECT_NE(after.err.find("was moved to " + file + ".damaged-"), std::string::npos) << after.err;
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(state + "/qarvel"))
        kept = kept || entry.path().string().find(".damaged-") != std::string::npos;
    EXPECT_TRUE(kept);
    unsetenv("XDG_STATE_HOME");
}

// Stopped by a signal, a setup says what it left and exits as a shell expects: stopped between
// the wireless and the WAN request, that a restart would apply only the first; after the last,
// that they are held but not applied.
TEST_F(Cli, ASetupStoppedHalfWayTellsWhatItLeft) {
    struct Stop {
        const char* name;
        int signal;
        const char* after;  // the request the router has had when the signal comes
        int thenMs;         // and how long after it (its slow answer)
        const char* said;
        const char* phase;
    } stops[] = {
        {"before any write", SIGHUP, "/cgi-bin/logi", 0, "Nothing was changed", "nothing-changed"},
        // Only the wireless request has gone: a restart would apply half, and it says so.
        {"between the writes", SIGTERM, "/cgi-bin/wlap", 0, "a restart would apply the wireless settings alone",
         "partly-sent"},
        {"after the last write", SIGTERM, "/cgi-bin/prim", 0, "has not applied them", "not-applied"},
        {"in the restart", SIGINT, "/cgi-bin/rebo", 4000, "it is applying the new settings",
         "restarting"},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        ASSERT_TRUE(test::UseScenario("router-slow"));
        const std::string errFile = m_folder + "/stderr";
        test::ChildProcess cli({.argv = {test::BinaryDirectory() + "/qarvel-cli", "setup", "--json",
                                         "--wan", "dynamic", "--ssid", "Stopped"},
                                .env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}},
                                .out = test::ChildSpec::Sink::Pipe,
                                .err = test::ChildSpec::Sink::File,
                                .errFile = errFile,
                                .nullInput = true});
        bool seen = false;
        for (int i = 0; i < 600 && !seen; ++i) {
            for (const std::string& target : test::LabRequestTargets())
                seen = seen || target.rfind(stop.after, 0) == 0;
            if (!seen) usleep(100000);
        }
        ASSERT_TRUE(seen) << stop.after;
        usleep(static_cast<useconds_t>(stop.thenMs) * 1000);
        kill(cli.Pid(), stop.signal);
        const std::string out = cli.Read();
        EXPECT_EQ(cli.Wait(), 128 + stop.signal);
        const std::string err = FileText(errFile);
        EXPECT_NE(err.find(stop.said), std::string::npos) << err;
        const Json doc = Json::parse(out, nullptr, false);
        EXPECT_EQ(doc["result"], "interrupted") << out;
        EXPECT_EQ(doc["reason"], stop.phase);
        EXPECT_EQ(doc["exit_code"], 128 + stop.signal);
    }
}

// Another user of the PC sends to port 68 as fast as it can, from loopback and as a broadcast out
// of pc0: DHCP replies with the probe's own transaction id. The router found is the router
// every time (by the CLI and by the wizard's check), and where no DHCP server exists none is
// found.
TEST_F(Cli, AnotherUsersDatagramsAreNeverAnAnswer) {
    ASSERT_TRUE(test::UseScenario("dhcp-open"));
    const pid_t flood = fork();
    ASSERT_GE(flood, 0);
    if (flood == 0) {
        if (!test::BecomeNobody()) _exit(100);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        uint8_t reply[300] = {2, 1, 6, 0, 0x02, 0x93, 0x02, 0x93};
        for (;;) {
            for (const char* to : {"127.0.0.1", "255.255.255.255"}) {
                sockaddr_in target{};
                target.sin_family = AF_INET;
                target.sin_port = htons(68);
                inet_pton(AF_INET, to, &target.sin_addr);
                sendto(s, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&target),
                       sizeof(target));
            }
            usleep(500);
        }
    }
    for (int i = 0; i < 10; ++i) {
        const CliRun run = Run({"find", "--json"});
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.json["router"]["address"], kRouter) << run.out;
    }
    // The wizard's check, the same flow its connectivity page runs.
    for (int i = 0; i < 3; ++i) {
        WizardSettings settings;
        ResetSettings(settings);
        const ConnectivityResult result = CheckConnectivity(settings, "", PcConnectivity({}));
        EXPECT_EQ(result.outcome, ConnectivityOutcome::Passed) << result.text;
        EXPECT_EQ(settings.routerAddress.view(), kRouter);
    }
    ASSERT_TRUE(test::UseScenario("fixed-other-nodhcp"));
    for (int i = 0; i < 3; ++i) {
        const CliRun run = Run({"status", "--json"});
        EXPECT_EQ(run.exit, 3) << run.err;
        EXPECT_EQ(run.json["failure"], "no-dhcp-server") << run.out;
    }
    kill(flood, SIGKILL);
    waitpid(flood, nullptr, 0);
}

// A report that cannot be written is an error, as coreutils make it.
TEST_F(Cli, OutputThatCannotBeWrittenIsAnError) {
    ASSERT_TRUE(test::UseScenario("isp-dynamic"));
    const std::string program = test::BinaryDirectory() + "/qarvel-cli";
    const std::string errFile = m_folder + "/stderr";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int full = open("/dev/full", O_WRONLY);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(full, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(program.c_str(), program.c_str(), "find", "--json", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string err = FileText(errFile);
    EXPECT_NE(err.find("Standard output cannot be written: No space left on device"),
              std::string::npos)
        << err;
}

int main(int argc, char** argv) {
    test::RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
