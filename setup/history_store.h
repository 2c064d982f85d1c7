#pragma once
// The connection history: every sample's links and every outage, in an SQLite file of the
// user's own ($XDG_STATE_HOME/qarvel/history.sqlite, 0600, WAL). One monitor writes at a time;
// any number may read. A file that cannot be read as a history is moved aside with the date,
// never deleted, and a new one started.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/monitor.h"

struct sqlite3;

namespace qarvel {

// The folder of the user's state: $XDG_STATE_HOME/qarvel, else ~/.local/state/qarvel.
std::string HistoryFolder();

struct Outage {
    std::string link, cause;
    int64_t startMs = 0;
    std::optional<int64_t> endMs;  // none while it lasts
    std::string endReason;         // "came-back", "monitor-stopped", "not-watched"
};

// Per link over a period: how many checks, how many worked, and the round trips' median and
// 95th percentile (where any were measured).
struct LinkFigures {
    std::string link;
    int64_t checks = 0, worked = 0;
    std::optional<uint32_t> medianMs, p95Ms;
};

// One stretch of a timeline: the checks of a link in it, how many worked, and the mean round
// trip of those that had one.
struct TimelineBucket {
    int64_t startMs = 0;
    int64_t checks = 0, worked = 0;
    std::optional<uint32_t> meanRttMs;
};

class HistoryStore {
  public:
    enum class Opened { Ok, MovedAside, Busy, Failed };

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens (or makes) the history in folder; a reader finds an empty one where none was
    // written yet. forWriting takes the writer's lock: Busy when
    // another monitor holds it. MovedAside: the file was damaged and now lies at MovedTo(),
    // a new one is open. Failed: why tells, in the system's words.
    Opened Open(const std::string& folder, bool forWriting);
    const std::string& Why() const { return m_why; }
    const std::string& MovedTo() const { return m_movedTo; }
    const std::string& Path() const { return m_path; }

    // Writes what a sample checked, and the outages its changes open and close.
    bool Record(const MonitorSample& sample, const std::vector<LinkChange>& changes);
    // Closes every outage still open: the monitor stops, or its last run ended without closing
    // them (killed) — at the last sample written, never at a made-up time.
    bool CloseOpenOutages(const std::string& reason);
    // A time nobody watched (the clock jumped, the PC slept): outages open at its start end
    // there as "not-watched".
    bool RecordGap(int64_t startMs, int64_t endMs);
    // Drops what is older than keepDays.
    bool Prune(int64_t nowMs, int keepDays);

    std::vector<Outage> Outages(int64_t sinceMs) const;
    std::vector<LinkFigures> Figures(int64_t sinceMs) const;
    // The link's checks from fromMs to toMs in stretches of bucketMs (a whole number of hours
    // is read from the hours' sums, then each stretch starts at a whole hour).
    std::vector<TimelineBucket> Timeline(const std::string& link, int64_t fromMs, int64_t toMs,
                                         int64_t bucketMs) const;
    std::optional<int64_t> LastSampleMs() const;
    // A query above met a damaged file: what it returned is not the history (Why() tells).
    bool ReadFailed() const { return m_readFailed; }

  private:
    bool Execute(const char* sql);
    void NoteRead(bool failed) const;
    std::string m_path, m_movedTo;
    mutable std::string m_why;
    mutable bool m_readFailed = false;
    sqlite3* m_db = nullptr;
    int m_writerLock = -1;
};

// The outages as CSV: a header line, then one line each (times in UTC, ISO 8601).
std::string OutagesCsv(const std::vector<Outage>& outages);
// "2026-12-18T04:53:15Z".
std::string IsoTime(int64_t ms);
// A length for a person: "1 h 02 min", "3 min 05 s", "12 s".
std::string SpanText(int64_t ms);

// "2d", "12h", "30m", "90s": the length in milliseconds; nullopt for anything else.
std::optional<int64_t> ParseSpan(const std::string& text);

}  // namespace qarvel
