// The Debian package as a user gets it: unpacked into a folder of its own (dpkg-deb -x), its
// postinst run on that folder (or not), and the wizard run as an ordinary user (nobody)
// through the demo's tour against the simulated router. Only the network helper carries
// capabilities; the wizard, and whatever plugin a user makes it load, carry none.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcnet/adapter_inventory.h"
#include "platform/program_path.h"
#include "tests/support/lab.h"

using namespace qarvel::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNobody = "65534";

struct Outcome {
    int exitCode = -1;
    std::string out;
};

class Package : public ::testing::Test {
  protected:
    void SetUp() override {
        // Where the build's Package.Build test puts it, unless named.
        const char* named = std::getenv("QARVEL_PACKAGE_DIR");
        const std::string folder = named ? named : qarvel::ProgramDirectory() + "/../package";
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".deb") m_deb = entry.path();
        ASSERT_FALSE(m_deb.empty()) << "no package in " << folder;
        char pattern[] = "/tmp/qarvel-package-XXXXXX";
        m_folder = mkdtemp(pattern);
        chmod(m_folder.c_str(), 0755);
        ASSERT_EQ(RunProgram({"dpkg-deb", "-x", m_deb.string(), m_folder + "/root"}), 0);
        ASSERT_EQ(RunProgram({"dpkg-deb", "-e", m_deb.string(), m_folder + "/control"}), 0);
        // The user's own folders.
        for (const char* sub : {"home/config", "home/run", "home/tour", "home/env-tour"})
            fs::create_directories(m_folder + "/" + sub);
        chmod((m_folder + "/home/run").c_str(), 0700);
        ASSERT_EQ(RunProgram({"chown", "-R", "65534:65534", m_folder + "/home"}), 0);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The package's own postinst, pointed at the unpacked files instead of /usr.
    void RunPostinst() {
        std::ifstream in(m_folder + "/control/postinst");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string installed = "/usr/lib/qarvel/",
                          unpacked = m_folder + "/root/usr/lib/qarvel/";
        for (auto at = text.find(installed); at != std::string::npos;
             at = text.find(installed, at + unpacked.size()))
            text.replace(at, installed.size(), unpacked);
        const std::string script = m_folder + "/postinst";
        std::ofstream(script) << text;
        ASSERT_EQ(RunProgram({"sh", script, "configure"}), 0);
    }
    // What getcap reports for the unpacked files: "path capabilities" lines.
    std::string FilesWithCapabilities() {
        std::string listing;
        RunProgram({"getcap", "-r", m_folder + "/root"}, &listing);
        return listing;
    }

    // The installed command run as nobody with a clean environment and the extra variables,
    // ended after seconds; its exit code and what it printed.
    Outcome RunAsNobody(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& variables, int seconds,
                        const std::string& program = "qarvel-wizard") {
        const std::string home = m_folder + "/home";
        std::vector<std::string> argv = {"timeout",
                                         std::to_string(seconds),
                                         "setpriv",
                                         std::string("--reuid=") + kNobody,
                                         std::string("--regid=") + kNobody,
                                         "--clear-groups",
                                         "env",
                                         "-i",
                                         "PATH=/usr/bin:/bin",
                                         "HOME=" + home,
                                         "XDG_CONFIG_HOME=" + home + "/config",
                                         "XDG_RUNTIME_DIR=" + home + "/run",
                                         "QT_QPA_PLATFORM=offscreen",
                                         "DBUS_SYSTEM_BUS_ADDRESS=" + LabBusAddress()};
        argv.insert(argv.end(), variables.begin(), variables.end());
        argv.push_back(m_folder + "/root/usr/bin/" + program);
        argv.insert(argv.end(), arguments.begin(), arguments.end());

        Outcome outcome;
        outcome.exitCode = RunProgram(argv, &outcome.out);
        return outcome;
    }

    static std::size_t Pictures(const std::string& folder) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            count += entry.path().extension() == ".png";
        return count;
    }

    fs::path m_deb;
    std::string m_folder;
};

}  // namespace

// After the postinst only the helper carries capabilities, and through it the wizard finds
// the router (UDP 68), logs in, stores the settings, pings the router back after its restart
// (raw ICMP: the lab keeps datagram ICMP from everyone), and reaches the finish page, as
// nobody.
TEST_F(Package, WithTheHelpersCapabilitiesAnOrdinaryUserSetsTheRouterUp) {
    ASSERT_TRUE(UseScenario("dhcp-open"));
    RunPostinst();
    EXPECT_EQ(
        FilesWithCapabilities(),
        m_folder + "/root/usr/lib/qarvel/qarvel-netprobe cap_net_bind_service,cap_net_raw=ep\n");
    const Outcome run = RunAsNobody({"--tour", m_folder + "/home/tour"}, {}, 240);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("tour: guided path"), std::string::npos) << run.out;
    EXPECT_GT(Pictures(m_folder + "/home/tour"), 10u);
    const std::vector<std::string> targets = LabRequestTargets();
    const auto asked = [&](const std::string& prefix) {
        for (const std::string& t : targets)
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(asked("/cgi-bin/prim?")) << LabLog();
    EXPECT_TRUE(asked("/cgi-bin/rebo?")) << LabLog();
}

// Without them (a file system that holds no file capabilities) the connectivity check says
// that the system refused, instead of sending the user to check a cable.
TEST_F(Package, WithoutCapabilitiesThePageSaysWhy) {
    ASSERT_TRUE(UseScenario("dhcp-open"));
    const Outcome run = RunAsNobody({}, {"QARVEL_TOUR_DIR=" + m_folder + "/home/env-tour"}, 120);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("tour: connectivity says: This program may not use the network"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("tour: guided path"), std::string::npos);
    EXPECT_GT(Pictures(m_folder + "/home/env-tour"), 0u);
}

// A shared object that a user names through Qt's variables or options is loaded by the
// wizard, as by any Qt program; it finds no capability to use and cannot capture traffic.
TEST_F(Package, APluginTheUserNamesRunsWithoutAnyCapability) {
    ASSERT_TRUE(UseScenario("dhcp-open"));
    RunPostinst();
    const std::string plugins = m_folder + "/plugins";
    fs::create_directories(plugins + "/platforms");
    fs::copy_file(qarvel::ProgramDirectory() + "/../test-plugins/platforms/libcapprobe.so",
                  plugins + "/platforms/libcapprobe.so");
    const std::string harmless =
        "capprobe: CapPrm=0000000000000000 CapEff=0000000000000000 packet=refused";

    const Outcome byVariables =
        RunAsNobody({}, {"QT_PLUGIN_PATH=" + plugins, "QT_QPA_PLATFORM=capprobe"}, 30);
    EXPECT_NE(byVariables.out.find(harmless), std::string::npos) << byVariables.out;
    const Outcome byOptions = RunAsNobody(
        {"-platformpluginpath", plugins + "/platforms", "-platform", "capprobe"}, {}, 30);
    EXPECT_NE(byOptions.out.find(harmless), std::string::npos) << byOptions.out;
}

// The PC's fixed address is in another subnet, so the page offers the switch to DHCP and the
// tour takes it up. Without NetworkManager an ordinary user's switch is refused before
// anything changes.
TEST_F(Package, AnOrdinaryUsersSwitchWithoutNetworkManagerChangesNothing) {
    ASSERT_TRUE(UseScenario("fixed-other-subnet"));
    RunPostinst();
    const Outcome run = RunAsNobody({"--tour", m_folder + "/home/tour"}, {}, 120);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("tour: connectivity says:"), std::string::npos) << run.out;
    std::vector<qarvel::AdapterEntry> adapters;
    ASSERT_TRUE(qarvel::ListAdapters(adapters));
    ASSERT_FALSE(adapters.empty());
    EXPECT_EQ(adapters.front().ipAddress, "10.0.0.10");
    EXPECT_EQ(adapters.front().gateway, "10.0.0.1");
}

// qarvel-cli, beside the wizard in the package, under the same rule: no capability of its own,
// the helper's through the postinst, and without them it says so by its exit status.
TEST_F(Package, TheCommandLineFindsTheRouterThroughTheHelperAsAnOrdinaryUser) {
    ASSERT_TRUE(UseScenario("dhcp-open"));
    for (const char* file : {"/root/usr/share/man/man1/qarvel-cli.1.gz",
                             "/root/usr/share/bash-completion/completions/qarvel-cli"})
        EXPECT_TRUE(fs::is_regular_file(m_folder + file)) << file;
    const Outcome refused = RunAsNobody({"find", "--json"}, {}, 60, "qarvel-cli");
    EXPECT_EQ(refused.exitCode, 7) << refused.out;
    EXPECT_NE(refused.out.find(R"("result":"not-permitted")"), std::string::npos) << refused.out;

    RunPostinst();
    const Outcome found = RunAsNobody({"find", "--json"}, {}, 60, "qarvel-cli");
    EXPECT_EQ(found.exitCode, 0) << found.out;
    EXPECT_NE(found.out.find(R"("router":{"address":"192.168.123.254","web_port":80)"),
              std::string::npos)
        << found.out;
}

int main(int argc, char** argv) {
    RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
