// Watching the chain over time: each sample within its interval, the rare checks no more often
// than allowed, the first broken link the only outage, and a history that keeps what it wrote
// whatever happens to its file.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "setup/history_store.h"
#include "setup/monitor.h"

using namespace qarvel;

namespace {

constexpr const char* kRouter = "192.168.123.254";
constexpr const char* kGateway = "198.51.100.254";

// A chain played by hand: which hosts answer (and how fast), whether the WAN link is up, and
// clocks that move only when a check takes time.
struct PlayedChain {
    bool pcUp = true;
    std::map<std::string, uint32_t> answers = {{kRouter, 1}, {kGateway, 9}, {"168.95.1.1", 20}};
    std::optional<bool> wanUp = true;  // nullopt: the status page cannot be read
    bool dnsAnswers = true;
    int64_t wall = 1'700'000'000'000, steady = 0;
    int echoes = 0, wanReads = 0, lookUps = 0;

    MonitorHooks Hooks() {
        return {
            .pcAddress =
                [this](std::string& address, std::string& gateway) {
                    address = "192.168.123.10";
                    gateway = kRouter;
                    return pcUp;
                },
            .echo = [this](const std::string& host, uint32_t timeoutMs) -> std::optional<uint32_t> {
                ++echoes;
                auto it = answers.find(host);
                // Beyond the router nothing answers while its WAN link is down.
                if (host != kRouter && wanUp == false) it = answers.end();
                // A real echo that is not answered ends a little after its time.
                const uint32_t took =
                    it == answers.end() || it->second > timeoutMs ? timeoutMs + 3 : it->second;
                steady += took;
                if (it == answers.end() || it->second > timeoutMs) return std::nullopt;
                return it->second;
            },
            .readWan = [this](uint32_t) -> std::optional<MonitorHooks::WanReading> {
                ++wanReads;
                if (!wanUp) return std::nullopt;
                return MonitorHooks::WanReading{*wanUp, kGateway};
            },
            .lookUp = [this](uint32_t timeoutMs) -> std::optional<bool> {
                ++lookUps;
                if (!dnsAnswers) steady += timeoutMs;
                return dnsAnswers;
            },
            .wallMs = [this] { return wall; },
            .steadyMs = [this] { return steady; }};
    }
    // The next sample's time: one interval on.
    void Tick(int seconds) {
        wall += seconds * 1000;
        steady = std::max<int64_t>(steady, (wall - 1'700'000'000'000));
    }
};

std::string Names(const std::vector<LinkChange>& changes) {
    std::string names;
    for (const LinkChange& change : changes)
        names += std::string(WatchedLinkName(change.link)) + (change.works ? "+" : "-") + " ";
    return names;
}

}  // namespace

// Each step of a played day: what changes, and only the first broken link is an outage.
// On a short interval too, where a silent gateway's echo leaves little time for the page.
TEST(Monitor, TheFirstBrokenLinkIsTheOutage) {
    for (const int interval : {2, 5}) {
        SCOPED_TRACE(interval);
        PlayedChain chain;
        ChainMonitor monitor(kRouter, {"168.95.1.1", "60.8.1.7"}, interval);
        const MonitorHooks hooks = chain.Hooks();
        struct Step {
            const char* name;
            std::function<void()> play;
            const char* changes;
        } steps[] = {
            {"all well", [] {}, ""},
            // The provider's line falls silent behind its gateway: DNS and the Internet fail too
            // when they are next asked, but the outage is the gateway's alone.
            {"the provider's gateway goes silent",
             [&] {
                 chain.answers.erase(kGateway);
                 chain.answers.erase("168.95.1.1");
                 chain.dnsAnswers = false;
             },
             "gateway- "},
            {"", [] {}, ""},
            {"", [] {}, ""},
            {"", [] {}, ""},
            {"", [] {}, ""},
            {"", [] {}, ""},
            {"and comes back",
             [&] {
                 chain.answers[kGateway] = 9;
                 chain.answers["168.95.1.1"] = 20;
                 chain.dnsAnswers = true;
             },
             "gateway+ "},
            // The gateway falls silent with it: the status page is read out of turn, and the outage
            // is the WAN link's, not the gateway's.
            {"the WAN link drops", [&] { chain.wanUp = false; }, "wan- "},
            {"nothing beyond it is asked", [] {}, ""},
            // The gateway answers again: the page is read out of turn at once, not 30 s later.
            {"the WAN link is back", [&] { chain.wanUp = true; }, "wan+ "},
            {"the cable is pulled: the PC has no address", [&] { chain.pcUp = false; }, "pc- "},
            {"plugged in again", [&] { chain.pcUp = true; }, "pc+ "},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.play();
            const MonitorSample sample = monitor.TakeSample(hooks);
            EXPECT_EQ(Names(monitor.Track(sample)), step.changes);
            chain.Tick(interval);
        }
        // The status page readable no more (a changed password): said once, not an outage, and the
        // rest (the provider's gateway at its last address too) is watched as before.
        chain.wanUp = std::nullopt;
        int internetChecked = 0, gatewayChecked = 0;
        std::string said;
        for (int i = 0; i < 60 / interval; ++i) {
            const MonitorSample sample = monitor.TakeSample(hooks);
            for (const LinkChange& change : monitor.Track(sample)) {
                if (change.unchecked)
                    said += std::string(WatchedLinkName(change.link)) + ":" + change.cause + " ";
                else
                    EXPECT_TRUE(change.works) << Names({change});
            }
            if (i > 2) {
                EXPECT_FALSE(sample.Of(WatchedLink::Wan).works.has_value());
            }
            internetChecked += sample.Of(WatchedLink::Internet).works == true;
            gatewayChecked += sample.Of(WatchedLink::Gateway).works == true;
            chain.Tick(interval);
        }
        EXPECT_EQ(said, "wan:status-unreadable ");
        EXPECT_GE(internetChecked, 3);
        EXPECT_EQ(gatewayChecked, 60 / interval);
        // Readable again, and unreadable once more: said again, once.
        chain.wanUp = true;
        for (int i = 0; i < 35 / interval; ++i, chain.Tick(interval))
            monitor.Track(monitor.TakeSample(hooks));
        chain.wanUp = std::nullopt;
        said.clear();
        for (int i = 0; i < 70 / interval; ++i, chain.Tick(interval))
            for (const LinkChange& change : monitor.Track(monitor.TakeSample(hooks)))
                said += change.unchecked ? "u" : "c";
        EXPECT_EQ(said, "u");
    }
}

// A sample never takes longer than its interval, however slowly links answer; the status page,
// DNS and the public addresses are asked no more often than allowed.
TEST(Monitor, EachSampleEndsWithinItsIntervalAndSparesOthersHosts) {
    for (const int interval : {1, 5, 30}) {
        SCOPED_TRACE(interval);
        PlayedChain chain;
        chain.answers = {{kRouter, 100}, {kGateway, 5000}, {"168.95.1.1", 5000}};  // slow, silent
        chain.dnsAnswers = false;
        ChainMonitor monitor(kRouter, {"168.95.1.1", "60.8.1.7"}, interval);
        const MonitorHooks hooks = chain.Hooks();
        const int samples = 600 / interval;  // ten minutes
        for (int i = 0; i < samples; ++i) {
            const int64_t start = chain.steady;
            monitor.TakeSample(hooks);
            EXPECT_LE(chain.steady - start, interval * 1000) << "sample " << i;
            chain.Tick(interval);
        }
        EXPECT_LE(chain.wanReads, 600 / 30 + 1);
        EXPECT_LE(chain.lookUps, 600 / 30 + 1);
        // A second's interval leaves no whole second for the status page, which the HTTP
        // client needs: the WAN link is then not checked, never read late.
        if (interval >= 2) {
            EXPECT_GE(chain.wanReads, 600 / 30 - 1);
        } else {
            EXPECT_EQ(chain.wanReads, 0);
        }
    }
    ChainMonitor monitor(kRouter, {}, 5);
    EXPECT_TRUE(monitor.IsGap(1'000'000, 1'000'000 + 3600'000));  // a night's suspend
    EXPECT_TRUE(monitor.IsGap(1'000'000, 999'000));               // the clock set back
    EXPECT_FALSE(monitor.IsGap(1'000'000, 1'000'000 + 5'500));
    EXPECT_EQ(ChainMonitor(kRouter, {}, 0).IntervalSeconds(), 1);
    EXPECT_EQ(ChainMonitor(kRouter, {}, 9999).IntervalSeconds(), 300);
}

namespace {

class History : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-history-XXXXXX";
        m_root = mkdtemp(pattern);
        m_folder = m_root + "/state/qarvel";
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // A sample at second s with the router's echo ok (round trip trip) or not.
    static MonitorSample RouterSample(int64_t s, bool works, uint32_t trip = 1) {
        MonitorSample sample;
        sample.timeMs = s * 1000;
        sample.links[static_cast<std::size_t>(WatchedLink::Router)] = {
            works, works ? std::optional(trip) : std::nullopt};
        return sample;
    }
    static LinkChange Change(int64_t s, bool works) {
        return {WatchedLink::Router, works, s * 1000, works ? "" : "router-not-found"};
    }

    std::string m_root, m_folder;
};

}  // namespace

TEST_F(History, KeepsSamplesAndOutagesAndTellsTheirFigures) {
    HistoryStore store;
    ASSERT_EQ(store.Open(m_folder, true), HistoryStore::Opened::Ok) << store.Why();
    struct stat st {};
    ASSERT_EQ(stat(store.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int s = 0; s < 100; ++s) {
        const bool works = s < 40 || s >= 50;
        std::vector<LinkChange> changes;
        if (s == 40) changes.push_back(Change(s, false));
        if (s == 50) changes.push_back(Change(s, true));
        ASSERT_TRUE(
            store.Record(RouterSample(s, works, static_cast<uint32_t>(s % 20 + 1)), changes));
    }
    const std::vector<Outage> outages = store.Outages(0);
    ASSERT_EQ(outages.size(), 1u);
    EXPECT_EQ(outages[0].link, "router");
    EXPECT_EQ(outages[0].cause, "router-not-found");
    EXPECT_EQ(outages[0].startMs, 40000);
    EXPECT_EQ(outages[0].endMs, 50000);
    EXPECT_EQ(outages[0].endReason, "came-back");
    const std::vector<LinkFigures> figures = store.Figures(0);
    const LinkFigures& router = figures[static_cast<std::size_t>(WatchedLink::Router)];
    EXPECT_EQ(router.checks, 100);
    EXPECT_EQ(router.worked, 90);
    // Round trips s % 20 + 1 but for the ten seconds without one: 1..10 four times, 11..20 five.
    EXPECT_EQ(router.medianMs, 11u);
    EXPECT_EQ(router.p95Ms, 20u);
    EXPECT_EQ(figures[static_cast<std::size_t>(WatchedLink::Dns)].checks, 0);
    EXPECT_TRUE(store.Prune(100 * 1000 + 86400000LL * 90 + 60000, 90));
    EXPECT_TRUE(store.Outages(0).empty());
}

// The figures come from each hour's sums where whole hours are asked: the same as counted from
// every sample, wherever the period begins, and for a history written before the sums were kept.
TEST_F(History, HourSumsGiveTheFiguresOfEverySample) {
    constexpr int64_t kHour = 3600;
    struct Kept {
        int64_t s;
        bool works;
        uint32_t trip;
    };
    std::vector<Kept> kept;
    {
        HistoryStore store;
        ASSERT_EQ(store.Open(m_folder, true), HistoryStore::Opened::Ok);
        uint32_t seed = 7;
        for (int64_t s = 5 * kHour - 600; s < 8 * kHour + 700; s += 5) {
            seed = seed * 1103515245u + 12345u;
            const bool works = (seed >> 16) % 10 != 0;
            const uint32_t trip = 1 + (seed >> 8) % 40;
            kept.push_back({s, works, trip});
            ASSERT_TRUE(store.Record(RouterSample(s, works, trip), {}));
        }
    }
    const auto counted = [&](int64_t since) {
        LinkFigures figures;
        std::vector<uint32_t> trips;
        for (const Kept& k : kept) {
            if (k.s * 1000 < since) continue;
            ++figures.checks;
            figures.worked += k.works;
            if (k.works) trips.push_back(k.trip);
        }
        std::sort(trips.begin(), trips.end());
        if (!trips.empty()) {
            figures.medianMs = trips[(trips.size() - 1) / 2];
            figures.p95Ms = trips[(trips.size() * 95 + 99) / 100 - 1];
        }
        return figures;
    };
    const auto check = [&](const HistoryStore& store) {
        for (const int64_t since :
             {int64_t{0}, 5 * kHour * 1000, (5 * kHour + 1) * 1000, (6 * kHour + 1799) * 1000,
              8 * kHour * 1000, 9 * kHour * 1000}) {
            SCOPED_TRACE(since);
            const LinkFigures want = counted(since);
            const LinkFigures got =
                store.Figures(since)[static_cast<std::size_t>(WatchedLink::Router)];
            EXPECT_EQ(got.checks, want.checks);
            EXPECT_EQ(got.worked, want.worked);
            EXPECT_EQ(got.medianMs, want.medianMs);
            EXPECT_EQ(got.p95Ms, want.p95Ms);
        }
    };
    HistoryStore reader;
    ASSERT_EQ(reader.Open(m_folder, false), HistoryStore::Opened::Ok);
    check(reader);

    // Written before the hours were kept: the writer that opens it sums them once.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_folder + "/history.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "DROP TABLE hours; DROP TABLE trips;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    HistoryStore writer;
    ASSERT_EQ(writer.Open(m_folder, true), HistoryStore::Opened::Ok);
    check(writer);
}

// Killed while a link was down: the next run closes the outage at the last sample written, as
// "monitor-stopped"; a time nobody watched ends it as "not-watched".
TEST_F(History, AnOutageLeftOpenIsClosedHonestly) {
    {
        HistoryStore store;
        ASSERT_EQ(store.Open(m_folder, true), HistoryStore::Opened::Ok);
        ASSERT_TRUE(store.Record(RouterSample(10, false), {Change(10, false)}));
        ASSERT_TRUE(store.Record(RouterSample(15, false), {}));
    }  // as a kill -9 leaves it: nothing closed
    HistoryStore store;
    ASSERT_EQ(store.Open(m_folder, true), HistoryStore::Opened::Ok);
    ASSERT_TRUE(store.CloseOpenOutages("monitor-stopped"));
    std::vector<Outage> outages = store.Outages(0);
    ASSERT_EQ(outages.size(), 1u);
    EXPECT_EQ(outages[0].endMs, 15000);
    EXPECT_EQ(outages[0].endReason, "monitor-stopped");

    ASSERT_TRUE(store.Record(RouterSample(20, false), {Change(20, false)}));
    ASSERT_TRUE(store.RecordGap(25000, 3600000));
    outages = store.Outages(0);
    ASSERT_EQ(outages.size(), 2u);
    EXPECT_EQ(outages[1].endMs, 25000);
    EXPECT_EQ(outages[1].endReason, "not-watched");
}

// A history that cannot be written for a while (a full disk; here the file size limit): the
// samples meanwhile fail with a reason, and writing resumes once there is room, nothing before
// it lost.
TEST_F(History, ADiskWithoutRoomFailsOnlyTheSamplesMeanwhile) {
    HistoryStore store;
    ASSERT_EQ(store.Open(m_folder, true), HistoryStore::Opened::Ok);
    ASSERT_TRUE(store.Record(RouterSample(1, true), {}));
    const auto ignored = signal(SIGXFSZ, SIG_IGN);
    rlimit room{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &room), 0);
    const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(m_folder + "/history.sqlite-wal")), room.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool written = store.Record(RouterSample(2, false), {{WatchedLink::Router, false, 2000, "router-not-found"}});
    const bool writtenLater = store.Record(RouterSample(3, false), {});
    setrlimit(RLIMIT_FSIZE, &room);
    signal(SIGXFSZ, ignored);
    EXPECT_FALSE(written);
    EXPECT_FALSE(writtenLater);
    EXPECT_FALSE(store.Why().empty());
    ASSERT_TRUE(store.Record(RouterSample(4, true), {})) << store.Why();

    HistoryStore reader;
    ASSERT_EQ(reader.Open(m_folder, false), HistoryStore::Opened::Ok);
    EXPECT_EQ(reader.LastSampleMs(), 4000);
    const LinkFigures router = reader.Figures(0)[static_cast<std::size_t>(WatchedLink::Router)];
    EXPECT_EQ(router.checks, 2);
    EXPECT_EQ(router.worked, 2);
    EXPECT_FALSE(reader.ReadFailed());
}

// One writer at a time; readers beside it. A damaged file is moved aside with the date, its
// bytes kept, and a new history begins. A folder of another user's is refused with a reason.
TEST_F(History, OneWriterAndNothingIsEverDeleted) {
    HistoryStore first, second, reader, none;
    ASSERT_EQ(none.Open(m_folder, false), HistoryStore::Opened::Ok);  // nothing written yet
    EXPECT_TRUE(none.Outages(0).empty());
    EXPECT_FALSE(none.LastSampleMs());
    ASSERT_EQ(first.Open(m_folder, true), HistoryStore::Opened::Ok);
    EXPECT_EQ(second.Open(m_folder, true), HistoryStore::Opened::Busy);
    ASSERT_TRUE(first.Record(RouterSample(1, true), {}));
    ASSERT_EQ(reader.Open(m_folder, false), HistoryStore::Opened::Ok) << reader.Why();
    EXPECT_EQ(reader.LastSampleMs(), 1000);

    // A file the writer has begun but holds no tables yet: no history, not a damaged one.
    const std::string begun = m_root + "/begun";
    std::filesystem::create_directories(begun);
    chmod(begun.c_str(), 0700);
    sqlite3* made = nullptr;
    ASSERT_EQ(sqlite3_open((begun + "/history.sqlite").c_str(), &made), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(made, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    HistoryStore early;
    ASSERT_EQ(early.Open(begun, false), HistoryStore::Opened::Ok) << early.Why();
    EXPECT_TRUE(early.Outages(0).empty());
    EXPECT_EQ(early.Figures(0).size(), kWatchedLinks);
    EXPECT_FALSE(early.ReadFailed()) << early.Why();
    sqlite3_close(made);

    const std::string damaged = m_root + "/damaged";
    std::filesystem::create_directories(damaged);
    const std::string garbage(8192, '\x5a');
    std::ofstream(damaged + "/history.sqlite") << garbage;
    HistoryStore readerOfGarbage;  // a reader says so, never an empty history
    EXPECT_EQ(readerOfGarbage.Open(damaged, false), HistoryStore::Opened::Failed);
    HistoryStore moved;
    ASSERT_EQ(moved.Open(damaged, true), HistoryStore::Opened::MovedAside) << moved.Why();
    std::ifstream kept(moved.MovedTo());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    EXPECT_NE(moved.MovedTo().find("history.sqlite.damaged-"), std::string::npos);
    EXPECT_TRUE(moved.Record(RouterSample(2, true), {}));

    const std::string open = m_root + "/open";
    std::filesystem::create_directories(open);
    chmod(open.c_str(), 0777);
    HistoryStore refused;
    EXPECT_EQ(refused.Open(open, true), HistoryStore::Opened::Failed);
    EXPECT_NE(refused.Why().find("not a folder of this user's alone"), std::string::npos);
    HistoryStore nowhere;
    EXPECT_EQ(nowhere.Open("/proc/version/qarvel", true), HistoryStore::Opened::Failed);
    EXPECT_FALSE(nowhere.Why().empty());

    // A link put where the history lies (another local user's trap, or a mistake) is neither
    // followed nor moved aside: the file it points to stays as it was.
    const std::string linked = m_root + "/linked";
    std::filesystem::create_directories(linked);
    chmod(linked.c_str(), 0700);
    const std::string target = m_root + "/precious";
    std::ofstream(target) << "keep me";
    std::filesystem::create_symlink(target, linked + "/history.sqlite");
    for (const bool forWriting : {true, false}) {
        HistoryStore trapped;
        EXPECT_EQ(trapped.Open(linked, forWriting), HistoryStore::Opened::Failed) << forWriting;
        EXPECT_FALSE(trapped.Why().empty());
    }
    std::ifstream precious(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(linked + "/history.sqlite"));

    // A page damaged inside a file that still opens: the reading that meets it says so.
    {
        HistoryStore writer;
        ASSERT_EQ(writer.Open(m_root + "/torn", true), HistoryStore::Opened::Ok);
        for (int64_t s = 0; s < 3000; ++s) ASSERT_TRUE(writer.Record(RouterSample(s, true, 5), {}));
    }
    const std::string torn = m_root + "/torn/history.sqlite";
    std::filesystem::remove(torn + "-wal");
    {
        std::fstream file(torn, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(torn) / 2));
        file << std::string(8192, '\x5a');
    }
    HistoryStore tornReader;
    if (tornReader.Open(m_root + "/torn", false) == HistoryStore::Opened::Ok) {
        tornReader.Outages(0);
        tornReader.Figures(0);
        for (const TimelineBucket& bucket : tornReader.Timeline("router", 0, 3000000, 60000)) (void)bucket;
        EXPECT_TRUE(tornReader.ReadFailed());
        EXPECT_FALSE(tornReader.Why().empty());
    }
}

TEST(HistorySpans, AsTheCommandLineGivesThem) {
    EXPECT_EQ(ParseSpan("2d"), 2 * 86400000LL);
    EXPECT_EQ(ParseSpan("12h"), 12 * 3600000LL);
    EXPECT_EQ(ParseSpan("30m"), 30 * 60000LL);
    EXPECT_EQ(ParseSpan("90s"), 90000);
    for (const char* bad : {"", "d", "2", "2w", "-2d", "2.5h", "999999999d"})
        EXPECT_FALSE(ParseSpan(bad)) << bad;
}
