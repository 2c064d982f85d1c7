// The monitor against faults that come and go on a schedule the lab keeps: for about three
// minutes each, every outage found with the right link and cause, beginning and ending within
// one interval of the times the lab logged (DNS within its own, rarer check); and whole runs:
// the router's password from the keyring, a router of another make over UPnP.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using Json = nlohmann::json;

namespace {

constexpr int kIntervalSeconds = 2;

struct Flap {
    const char* scenario;
    const char* link;   // as the lab logs it and the monitor names it
    const char* cause;  // diagnose's
    int64_t slackMs;    // how late a check may see it: the interval, or the link's own rarer check
    int watchSeconds;   // long enough for two whole outages and their ends
};

void PrintTo(const Flap& flap, std::ostream* out) { *out << flap.scenario; }

const Flap kFlaps[] = {
    {"wan-flap", "wan", "wan-link-down", kIntervalSeconds * 1000, 170},
    {"pc-flap", "pc", "no-pc-address", kIntervalSeconds * 1000, 170},
    {"gateway-flap", "gateway", "provider-gateway-silent", kIntervalSeconds * 1000, 170},
    // DNS is looked up every 30 s at the most (the provider's servers are not hammered).
    {"dns-flap", "dns", "provider-dns-silent", 30000 + kIntervalSeconds * 1000, 190},
};

struct Span {
    int64_t downMs = 0, upMs = 0;  // upMs 0: still down
};

// "2026-12-18T04:53:15Z" in milliseconds since 1970.
int64_t FromIso(const std::string& text) {
    std::tm utc{};
    std::istringstream in(text);
    in >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
    return in.fail() ? 0 : static_cast<int64_t>(timegm(&utc)) * 1000;
}

// The lab's own record of the fault: "FAULT\t-\t<link> down|up\t<ms>".
std::vector<Span> Scheduled(const std::string& link) {
    std::vector<Span> spans;
    std::istringstream log(test::LabLog());
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        std::string kind, client, what, state, ms;
        if (!std::getline(fields, kind, '\t') || kind != "FAULT" || !std::getline(fields, client, '\t') ||
            !std::getline(fields, what, '\t') || !std::getline(fields, ms, '\t'))
            continue;
        if (what == link + " down") spans.push_back({std::stoll(ms), 0});
        if (what == link + " up" && !spans.empty()) spans.back().upMs = std::stoll(ms);
    }
    return spans;
}

class MonitorFlaps : public ::testing::TestWithParam<Flap> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-monitor-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string m_folder;
};

}  // namespace

TEST_P(MonitorFlaps, FindsEveryOutageWithItsLinkCauseAndTimes) {
    const Flap& flap = GetParam();
    ASSERT_TRUE(test::UseScenario(flap.scenario));
    test::ChildProcess monitor({.argv = {test::BinaryDirectory() + "/qarvel-cli", "monitor", "--json", "--interval",
                                         std::to_string(kIntervalSeconds), "--duration",
                                         std::to_string(flap.watchSeconds) + "s"},
                                .env = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}, {"XDG_STATE_HOME", m_folder}},
                                .out = test::ChildSpec::Sink::Pipe,
                                .err = test::ChildSpec::Sink::Null,
                                .nullInput = true});
    ASSERT_TRUE(monitor.Started());
    const std::string out = monitor.Read();
    ASSERT_EQ(monitor.Wait(), 0) << out;
    Json summary;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) summary = Json::parse(line, nullptr, false);
    ASSERT_TRUE(summary.is_object() && summary.contains("outages")) << out;
    const int64_t from = FromIso(summary["watched"]["from"]);
    const int64_t to = FromIso(summary["watched"]["to"]);

    // The faults the lab played wholly within the watch, each to be found once.
    std::vector<Span> expected;
    for (const Span& span : Scheduled(flap.link))
        if (span.downMs > from + kIntervalSeconds * 1000 && span.upMs && span.upMs < to - flap.slackMs)
            expected.push_back(span);
    ASSERT_GE(expected.size(), 2u) << test::LabLog();

    std::vector<Span> found;
    for (const Json& outage : summary["outages"]) {
        EXPECT_EQ(outage["link"], flap.link) << outage.dump();
        EXPECT_EQ(outage["cause"], flap.cause) << outage.dump();
        // One cut by the watch's end is closed as such, never at a made-up time.
        if (outage["end_reason"] == "monitor-stopped") continue;
        EXPECT_EQ(outage["end_reason"], "came-back") << outage.dump();
        found.push_back({FromIso(outage["start"]), FromIso(outage["end"])});
    }
    ASSERT_EQ(found.size(), expected.size()) << summary.dump(1) << "\n" << test::LabLog();
    // The document's times are whole seconds: one more second either way.
    const int64_t slack = flap.slackMs + 1000;
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::llabs(found[i].downMs - expected[i].downMs), slack);
        EXPECT_LE(std::llabs(found[i].upMs - expected[i].upMs), slack);
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, MonitorFlaps, ::testing::ValuesIn(kFlaps),
                         [](const ::testing::TestParamInfo<Flap>& info) {
                             std::string name = info.param.scenario;
                             std::erase(name, '-');
                             return name;
                         });

namespace {

struct CliRun {
    int exit = -1;
    std::string out, err;
};

// The last line of out as a document (monitor prints its changes first).
Json LastDocument(const std::string& out) {
    Json last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) last = Json::parse(line, nullptr, false);
    return last;
}

class MonitorRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-monitor-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::filesystem::create_directories(m_folder + "/keyring");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // qarvel-cli in a session with the test's own keyring (kept between runs), or with no
    // session bus at all; between starting it and waiting for its end, meanwhile runs.
    CliRun Cli(std::vector<std::string> args, bool keyring, const std::function<void()>& meanwhile = {}) {
        args.insert(args.begin(), test::BinaryDirectory() + "/qarvel-cli");
        if (keyring) args.insert(args.begin(), QARVEL_WITH_KEYRING);
        std::vector<std::pair<std::string, std::string>> env = {
            {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}, {"XDG_STATE_HOME", m_folder + "/state"}};
        if (keyring) env.push_back({"QARVEL_KEYRING_HOME", m_folder + "/keyring"});
        else env.push_back({"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"});
        const std::string errFile = m_folder + "/stderr";
        test::ChildProcess cli({.argv = args,
                                .env = env,
                                .out = test::ChildSpec::Sink::Pipe,
                                .err = test::ChildSpec::Sink::File,
                                .errFile = errFile,
                                .nullInput = true});
        if (meanwhile) meanwhile();
        CliRun run;
        run.out = cli.Read();
        run.exit = cli.Wait();
        std::ifstream err(errFile);
        run.err.assign(std::istreambuf_iterator<char>(err), {});
        return run;
    }
    std::string Secrets(const std::string& password) {
        const std::string path = m_folder + "/secrets";
        std::ofstream(path) << "router.password:" << password << "\n";
        chmod(path.c_str(), 0600);
        return path;
    }
    std::string m_folder;
};

}  // namespace

// The password given once is kept in the keyring (--remember) and found there by the next runs;
// changed on the router while watching, the WAN link is "not checked", said once, and no
// outage; without a keyring, the WAN link is not watched and everything else is.
TEST_F(MonitorRun, ThePasswordComesFromTheKeyringAndAChangeIsNoOutage) {
    // The router's Basic authentication takes the typed password as its user name.
    ASSERT_TRUE(test::UseScenario("login-basic"));
    ASSERT_TRUE(test::SetRouter("router.basic_user=Secret9"));

    CliRun run = Cli({"status", "--json", "--remember", "--secrets-file", Secrets("Secret9")}, true);
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(LastDocument(run.out)["keyring"], "remembered") << run.out;

    run = Cli({"monitor", "--json", "--interval", "2", "--duration", "70s"}, true,
              [] {
                  sleep(12);
                  ASSERT_TRUE(test::SetRouter("router.basic_user=Changed7"));
              });
    ASSERT_EQ(run.exit, 0) << run.err;
    const Json summary = LastDocument(run.out);
    EXPECT_EQ(summary["keyring"], "used") << run.out;
    EXPECT_TRUE(summary["outages"].empty()) << run.out;
    int unchecked = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const Json change = Json::parse(line, nullptr, false);
        if (change.value("checked", true)) continue;
        ++unchecked;
        EXPECT_EQ(change["link"], "wan");
        EXPECT_EQ(change["reason"], "status-unreadable");
    }
    EXPECT_EQ(unchecked, 1) << run.out;
    // The history holds the WAN link's checks while the password was right.
    run = Cli({"history", "--json", "--since", "1h"}, false);
    bool wanChecked = false;
    const Json history = LastDocument(run.out);
    for (const Json& link : history["links"])
        wanChecked = wanChecked || (link["link"] == "wan" && link["checks"].get<int>() > 0);
    EXPECT_TRUE(wanChecked) << run.out;

    // No keyring: the password is not known, the WAN link not watched, the rest is.
    run = Cli({"monitor", "--json", "--interval", "2", "--duration", "6s"}, false);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("is not checked: the router refused the password"), std::string::npos) << run.err;
    run = Cli({"status", "--json", "--remember", "--secrets-file", Secrets("Changed7")}, false);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(LastDocument(run.out)["keyring"], "not-remembered") << run.out;
    EXPECT_NE(run.err.find("could not be kept in a keyring"), std::string::npos) << run.err;
}

// A router of another make is watched as far as it lets: its WAN link over UPnP where it speaks
// it and the interval leaves its look the time, else not checked; said once as the watch begins.
TEST_F(MonitorRun, ARouterOfAnotherMakeTellsItsWanLinkOverUpnp) {
    const struct {
        const char* scenario;
        const char* interval;
        const char* said;
        bool wanChecked;
    } cases[] = {
        {"other-make", "5", "its Internet link is read over UPnP", true},
        {"other-make", "2", "only with --interval 5 or more", false},
        {"other-make-plain", "5", "does not tell it over UPnP", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " at " + c.interval + " s");
        ASSERT_TRUE(test::UseScenario(c.scenario));
        std::filesystem::remove_all(m_folder + "/state");
        CliRun run = Cli({"monitor", "--json", "--interval", c.interval, "--duration", "12s"}, false);
        ASSERT_EQ(run.exit, 0) << run.out << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        const Json summary = LastDocument(run.out);
        EXPECT_EQ(summary["router"]["make"], "other") << run.out;
        EXPECT_TRUE(summary["outages"].empty()) << run.out;
        run = Cli({"history", "--json", "--since", "1h"}, false);
        std::map<std::string, Json> links;
        for (const Json& link : LastDocument(run.out).value("links", Json::array())) links[link.value("link", "")] = link;
        const auto checks = [&](const char* link) { return links[link].is_object() ? links[link].value("checks", -1) : -1; };
        EXPECT_GT(checks("router"), 0) << run.out;
        EXPECT_EQ(checks("wan") > 0, c.wanChecked) << run.out;
        if (c.wanChecked) {
            EXPECT_EQ(links["wan"]["availability"], 100.0) << run.out;
        }
        // UPnP gives no address of the provider's gateway: not watched.
        EXPECT_EQ(checks("gateway"), 0) << run.out;
    }
}

int main(int argc, char** argv) {
    test::RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
