// The wizard program itself at start-up: one copy per user, the other wireless program's
// lock, and a missing language module. It runs on the offscreen platform with a profile and
// runtime folder of its own; dialogs are answered through QARVEL_MODAL_ANSWERS.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_lock.h"
#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using namespace std::chrono_literals;

namespace {

class Wizard {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    // Offscreen, unless display names another platform (QT_QPA_PLATFORM and what it needs).
    Wizard(const std::string& program, const std::string& folder, const std::string& answers,
           const std::string& name, const std::string& activationToken = "",
           const Environment& display = {{"QT_QPA_PLATFORM", "offscreen"}})
        : m_stderr(folder + "/" + name + ".err"),
          m_process({.argv = {program},
                     .env = Joined({{"XDG_RUNTIME_DIR", folder},
                                    {"XDG_CONFIG_HOME", folder + "/config"},
                                    {"QARVEL_MODAL_ANSWERS", answers},
                                    {"XDG_ACTIVATION_TOKEN", activationToken}},
                                   display),
                     .out = test::ChildSpec::Sink::Null,
                     .err = test::ChildSpec::Sink::File,
                     .errFile = m_stderr,
                     .nullInput = true}) {}

    // The exit code once it ended within limit, -1 while it still runs.
    int WaitExit(std::chrono::milliseconds limit) { return m_process.WaitFor(limit); }
    void Kill() { m_process.Terminate(); }
    std::string Stderr() const {
        std::ifstream in(m_stderr);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    static Environment Joined(Environment environment, const Environment& more) {
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
    }

    std::string m_stderr;
    test::ChildProcess m_process;
};

class WizardProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-wizard-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::filesystem::create_directories(m_folder + "/config");
        m_program = test::BinaryDirectory() + "/qarvel-wizard";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    bool WaitForFile(const std::string& path) {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(path)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string m_folder;
    std::string m_program;
};

}  // namespace

// The wizard and the command hold the router password, the WAN password and the wireless key:
// run by an ordinary user, each makes itself non-dumpable at once (no core file, no other
// process of the user reads its memory), which the kernel shows by giving the files of its /proc
// entry to root. The command is caught while it waits for its secrets on standard input.
TEST_F(WizardProcess, SecretsStayOutOfCoreDumps) {
    const std::string cli = test::BinaryDirectory() + "/qarvel-cli";
    const std::vector<std::vector<std::string>> programs = {
        {m_program}, {cli, "status", "--secrets-stdin"}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program[0]);
        std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};
        argv.insert(argv.end(), program.begin(), program.end());
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        test::ChildProcess process({.argv = argv,
                                    .env = {{"QT_QPA_PLATFORM", "offscreen"},
                                            {"XDG_RUNTIME_DIR", ""},
                                            {"HOME", m_folder}},
                                    .out = test::ChildSpec::Sink::Null,
                                    .err = test::ChildSpec::Sink::Null,
                                    .inputFd = input[0]});
        close(input[0]);
        ASSERT_TRUE(process.Started());
        const std::string entry = "/proc/" + std::to_string(process.Pid());
        bool asNobody = false, ownedByRoot = false;
        for (int i = 0; i < 500 && !ownedByRoot; ++i) {
            std::this_thread::sleep_for(20ms);
            std::ifstream status(entry + "/status");
            const std::string text{std::istreambuf_iterator<char>(status), {}};
            asNobody = text.find("\nUid:\t65534\t") != std::string::npos;
            struct stat st {};
            ownedByRoot = asNobody && stat((entry + "/environ").c_str(), &st) == 0 && st.st_uid == 0;
        }
        EXPECT_TRUE(asNobody);
        EXPECT_TRUE(ownedByRoot) << "dumpable";
        close(input[1]);
        process.Terminate();
    }
}

// --help and --version print and end without a window, even where there is no display.
TEST_F(WizardProcess, HelpAndVersionPrintWithoutAWindow) {
    const struct {
        const char* option;
        const char* printed;
    } cases[] = {{"--version", "qarvel-wizard 1.0.0.1\n"}, {"-V", "qarvel-wizard 1.0.0.1\n"},
                 {"--help", "Usage: qarvel-wizard"}, {"-h", "Usage: qarvel-wizard"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        test::ChildProcess wizard({.argv = {m_program, c.option},
                                   .env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}},
                                   .out = test::ChildSpec::Sink::Pipe,
                                   .err = test::ChildSpec::Sink::Null,
                                   .nullInput = true});
        EXPECT_EQ(wizard.Read().rfind(c.printed, 0), 0u);
        EXPECT_EQ(wizard.Wait(), 0);
    }
}

// An option the wizard does not know is refused as --help describes, before any window.
TEST_F(WizardProcess, AnUnknownOptionIsRefused) {
    test::ChildProcess wizard({.argv = {m_program, "--bogus"},
                               .env = {{"QT_QPA_PLATFORM", "offscreen"}},
                               .out = test::ChildSpec::Sink::Null,
                               .err = test::ChildSpec::Sink::Pipe,
                               .nullInput = true});
    const std::string said = wizard.Read();
    EXPECT_EQ(wizard.Wait(), 2);
    EXPECT_NE(said.find("unknown option or argument: --bogus"), std::string::npos) << said;
    EXPECT_NE(said.find("Usage: qarvel-wizard"), std::string::npos) << said;
}

TEST_F(WizardProcess, SecondCopyRaisesTheFirstAndEndsSilently) {
    Wizard first(m_program, m_folder, "", "first");
    ASSERT_TRUE(WaitForFile(m_folder + "/qarvel-wizard.raise")) << first.Stderr();
    // Started from a launcher: its activation token goes with the request, for the compositor.
    Wizard second(m_program, m_folder, "", "second", "launcher-token-42");
    EXPECT_EQ(second.WaitExit(5s), 0);
    EXPECT_EQ(second.Stderr().find("dialog:"), std::string::npos) << second.Stderr();
    const std::string raised = "event: raised with an activation token";
    for (int i = 0; i < 100 && first.Stderr().find(raised) == std::string::npos; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(first.Stderr().find(raised), std::string::npos) << first.Stderr();
    EXPECT_EQ(first.WaitExit(0ms), -1) << "the first copy must keep running";

    // Its lock goes with it: a new copy starts again.
    first.Kill();
    Wizard third(m_program, m_folder, "", "third");
    EXPECT_EQ(third.WaitExit(1500ms), -1);
}

// On Wayland only the compositor brings a window forward, and only with the launcher's
// activation token. A second start without one asks the running wizard, which asks the
// compositor for attention, and says where to look rather than ending in silence; with a
// token it says nothing.
TEST_F(WizardProcess, OnWaylandASecondStartWithoutATokenSaysWhereToLook) {
    const std::string socket = "wayland-qarvel";
    test::ChildProcess weston({.argv = {"weston", "--backend=headless-backend.so",
                                        "--socket=" + socket, "--idle-time=0", "--no-config"},
                               .env = {{"XDG_RUNTIME_DIR", m_folder}},
                               .out = test::ChildSpec::Sink::Null,
                               .err = test::ChildSpec::Sink::File,
                               .errFile = m_folder + "/weston.log",
                               .nullInput = true});
    ASSERT_TRUE(WaitForFile(m_folder + "/" + socket)) << "weston did not start";
    const Wizard::Environment wayland = {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", socket}};
    Wizard first(m_program, m_folder, "", "first", "", wayland);
    ASSERT_TRUE(WaitForFile(m_folder + "/qarvel-wizard.raise")) << first.Stderr();
    const std::string note = "look for it in your window list";

    Wizard second(m_program, m_folder, "", "second", "", wayland);
    EXPECT_EQ(second.WaitExit(10s), 0);
    EXPECT_NE(second.Stderr().find(note), std::string::npos) << second.Stderr();
    for (int i = 0; i < 100 && first.Stderr().find("event: raised") == std::string::npos; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(first.Stderr().find("event: raised\n"), std::string::npos) << first.Stderr();

    Wizard third(m_program, m_folder, "", "third", "launcher-token-7", wayland);
    EXPECT_EQ(third.WaitExit(10s), 0);
    EXPECT_EQ(third.Stderr().find(note), std::string::npos) << third.Stderr();
    EXPECT_EQ(first.WaitExit(0ms), -1) << "the first copy must keep running";
    first.Kill();
    weston.Terminate();
}

TEST_F(WizardProcess, OtherWirelessProgramsLockStopsTheWizard) {
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    NamedLock other;
    ASSERT_EQ(other.Acquire("???"), NamedLock::Result::Acquired);
    Wizard wizard(m_program, m_folder, "1", "wizard");
    EXPECT_EQ(wizard.WaitExit(10s), 1);
    EXPECT_NE(wizard.Stderr().find("dialog: Warning... | Please terminate ??? wireless "
                                   "application befer the setup!"),
              std::string::npos)
        << wizard.Stderr();
}

// A program that misses a file it ships with stops at start with one error, not a sheet
// without texts or a login with empty credentials: no language module at all, no factory
// defaults, or no module for the language the user chose last (the welcome page stores the
// choice before the sheet starts again in it).
TEST_F(WizardProcess, MissingShippedFileStopsTheStart) {
    const std::filesystem::path build = std::filesystem::path(m_program).parent_path();
    const struct {
        const char* name;
        std::vector<std::string> files;  // beside the program, from the build folder
        const char* profile;
    } cases[] = {
        {"no module", {"qarvel-defaults.conf"}, ""},
        {"no defaults",
         {"res/RC_English.so", "res/RC_TC.so", "res/RC_Spanish.so", "res/RC_German.so"},
         ""},
        {"chosen language missing",
         {"qarvel-defaults.conf", "res/RC_English.so"},
         "[Global]\nFirstRun=1\nLangSel=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_folder + "/" + c.name;
        std::filesystem::create_directories(folder + "/res");
        std::filesystem::copy_file(m_program, folder + "/qarvel-wizard");
        for (const std::string& file : c.files)
            std::filesystem::copy_file(build / file, folder + "/" + file);
        std::filesystem::remove_all(m_folder + "/config");
        std::filesystem::create_directories(m_folder + "/config/QV");
        std::ofstream(m_folder + "/config/QV/KXT410.conf") << c.profile;
        Wizard wizard(folder + "/qarvel-wizard", m_folder, "1", "wizard");
        EXPECT_EQ(wizard.WaitExit(10s), 1);
        EXPECT_NE(wizard.Stderr().find(
                      "dialog: Error | File missing to load up.  Please re-install this utility."),
                  std::string::npos)
            << wizard.Stderr();
    }
}

int main(int argc, char** argv) {
    test::RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
