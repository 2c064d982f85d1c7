/*
 * Keeps the results of the link checks in an SQLite file and answers questions about them:
 * outages, per-link figures and timelines. Open comes first; it secures the folder, takes the
 * writer's lock and leaves the connection in m_db, which stays null for a reader when there is no
 * history yet. Record then writes a sample, its hourly sums and the outages it starts or ends in
 * one transaction. Figures and Timeline read those sums for whole hours and the single samples for
 * anything finer. A query that fails midway returns what it had read, and NoteRead keeps the
 * reason.
 */
#include "setup/history_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/named_lock.h"

namespace qarvel {
namespace {

constexpr const char* kFile = "history.sqlite";
constexpr const char* kWriterLock = "history.lock";
// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyWaitMs = 2000;

// Run at each start of a writer, so each part must do no harm when repeated. An outage with end_ms
// NULL is still open. An hour is time_ms / 3600000 rounded down: 7,300,000 ms lies in hour 2.
// works is 0 or 1, so its sum counts the checks that worked. Record's ON CONFLICT clauses rely on
// the primary keys of hours and trips.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS samples(time_ms INTEGER NOT NULL, link TEXT NOT NULL,"
    " works INTEGER, rtt_ms INTEGER);"
    "CREATE INDEX IF NOT EXISTS samples_by_link ON samples(link, time_ms);"
    "CREATE TABLE IF NOT EXISTS outages(id INTEGER PRIMARY KEY, link TEXT NOT NULL,"
    " cause TEXT NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER, end_reason TEXT);"
    "CREATE INDEX IF NOT EXISTS outages_open ON outages(end_ms);"
    "CREATE TABLE IF NOT EXISTS gaps(start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL);"
    // Each link's hours: checks, how many worked, and how often each round trip was measured,
    // so that the figures of 90 days are read from a few thousand rows, not millions.
    "CREATE TABLE IF NOT EXISTS hours(link TEXT NOT NULL, hour INTEGER NOT NULL, checks INTEGER NOT NULL,"
    " worked INTEGER NOT NULL, PRIMARY KEY(link, hour)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS trips(link TEXT NOT NULL, hour INTEGER NOT NULL, rtt_ms INTEGER NOT NULL,"
    " count INTEGER NOT NULL, PRIMARY KEY(link, hour, rtt_ms)) WITHOUT ROWID;"
    // A history written before the hours were kept gets them once.
    "INSERT INTO hours SELECT link, time_ms / 3600000, COUNT(*), SUM(works) FROM samples"
    " WHERE NOT EXISTS (SELECT 1 FROM hours) GROUP BY 1, 2;"
    "INSERT INTO trips SELECT link, time_ms / 3600000, rtt_ms, COUNT(*) FROM samples"
    " WHERE rtt_ms IS NOT NULL AND NOT EXISTS (SELECT 1 FROM trips) GROUP BY 1, 2, 3;";

constexpr int64_t kHourMs = 3600000;

// Makes the folders down to path (0700 for the last), as mkdir -p would.
bool MakeFolders(const std::string& path) {
    // For "/a/b" the search starts at index 2 and makes "/a", then finds no further slash, makes
    // the whole "/a/b" and ends. The leading slash is never tried by itself.
    for (std::size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        // EEXIST is also what a plain file or a link of that name gives, so success here does not
        // prove that path is a folder; Open checks that with IsPrivateFolder.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Owns one prepared statement and finalizes it at the end of its scope. That matters for the
// scopes in this file: sqlite3_close refuses a connection that still has statements. Parameters
// count from 1, result columns from 0. A text that does not compile leaves m_statement null, which
// Ok() tells.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return m_statement != nullptr; }
    Statement& Bind(int at, int64_t value) {
        sqlite3_bind_int64(m_statement, at, value);
        return *this;
    }
    Statement& Bind(int at, const std::string& text) {
        // SQLITE_TRANSIENT has SQLite copy the text at once, so the caller's string may go before
        // the step runs.
        sqlite3_bind_text(m_statement, at, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindNull(int at) {
        sqlite3_bind_null(m_statement, at);
        return *this;
    }
    // One step: true while there is a row; Done() tells a finished step from an error.
    bool Row() {
        m_last = sqlite3_step(m_statement);
        return m_last == SQLITE_ROW;
    }
    bool Done() const { return m_last == SQLITE_DONE; }
    // The last step went wrong (a damaged page, a file gone): neither a row nor the end.
    bool Failed() const { return !m_statement || (m_last != SQLITE_ROW && m_last != SQLITE_DONE && m_last != SQLITE_OK); }
    // For statements that return no rows. The reset and the cleared bindings let Record run the
    // same statement again for the next link; the result is kept before them, as it decides the
    // return value. A parameter not bound again is then NULL.
    bool Run() {
        m_last = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return m_last == SQLITE_DONE;
    }
    // A NULL column reads as 0, so where the difference matters Null() has to be asked first.
    int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool Null(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // The pointer SQLite gives is valid only until the next step, hence the copy; a NULL column
    // becomes an empty string.
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(m_statement, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

  private:
    sqlite3_stmt* m_statement = nullptr;
    // SQLITE_OK stands for "not stepped yet", which Failed() does not count as an error.
    int m_last = SQLITE_OK;
};

}  // namespace

// secure_getenv gives nothing in a program running with raised privileges. A relative path is
// passed over, since it would depend on the working directory. With neither variable usable the
// result is empty, which Open reports as Failed.
std::string HistoryFolder() {
    const char* state = secure_getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/qarvel";
    const char* home = secure_getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.local/state/qarvel";
}

HistoryStore::HistoryStore() = default;

HistoryStore::~HistoryStore() {
    // The database goes before the lock, so that no other writer can start while this connection
    // is still open.
    if (m_db) sqlite3_close(m_db);
    if (m_writerLock >= 0) close(m_writerLock);
}

// Runs one or more statements and stops at the first that fails, leaving its message in m_why. The
// message is SQLite's memory, so it is copied before sqlite3_free, which accepts null.
bool HistoryStore::Execute(const char* sql) {
    char* error = nullptr;
    const bool done = sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK;
    if (!done) m_why = error ? error : "SQLite";
    sqlite3_free(error);
    return done;
}

// Busy means that another writer holds the lock, MovedAside that a damaged history was set aside
// and a new one begun, Failed that m_why has the reason. Ok does not promise a connection: a
// reader without a history gets Ok with m_db null, and the methods below answer that with empty
// results.
HistoryStore::Opened HistoryStore::Open(const std::string& folder, bool forWriting) {
    if (folder.empty()) {
        m_why = std::strerror(ENOENT);
        return Opened::Failed;
    }
    if (!MakeFolders(folder)) {
        m_why = folder + ": " + std::strerror(errno);
        return Opened::Failed;
    }
    // A link, another user's folder or one others may write to is not used for the history.
    if (!IsPrivateFolder(folder)) {
        m_why = folder + ": not a folder of this user's alone";
        return Opened::Failed;
    }
    m_path = folder + "/" + kFile;
    if (forWriting) {
        const std::string lock = folder + "/" + kWriterLock;
        // O_NOFOLLOW refuses a link put in the file's place, O_NONBLOCK keeps open from waiting on
        // a special file, and O_CLOEXEC keeps the descriptor, and the lock with it, out of
        // programs started later.
        m_writerLock = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (m_writerLock < 0 || fstat(m_writerLock, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_why = lock + ": " + std::strerror(m_writerLock < 0 ? errno : EINVAL);
            return Opened::Failed;
        }
        // The lock lasts as long as m_writerLock stays open, so it is kept for the life of the
        // store. LOCK_NB makes a second writer give up at once instead of waiting.
        if (flock(m_writerLock, LOCK_EX | LOCK_NB) != 0) {
            m_why = lock + ": " + std::strerror(errno);
            return errno == EWOULDBLOCK ? Opened::Busy : Opened::Failed;
        }
        // Made here, so that it is this user's alone whatever the umask.
        const int file = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
            m_why = m_path + ": " + std::strerror(file < 0 ? errno : EPERM);
            if (file >= 0) close(file);
            return Opened::Failed;
        }
        // The mode given to open counts only for a file it creates; one that was already there is
        // narrowed here.
        fchmod(file, 0600);
        // This has to happen before SQLite opens the file: closing any descriptor of a file drops
        // all POSIX locks the process holds on it, SQLite's among them.
        close(file);
    }
    // No history yet: an empty one for a reader.
    struct stat file {};
    if (!forWriting && lstat(m_path.c_str(), &file) != 0 && errno == ENOENT) return Opened::Ok;
    Opened opened = Opened::Ok;
    // The second round is for a writer whose file was moved aside in the first: it opens the new,
    // empty file and returns MovedAside. A reader leaves after one round.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A reader opens it for writing too, without making it: after a writer that was killed,
        // only a connection that may write can recover what its log holds.
        const int flags = SQLITE_OPEN_READWRITE | (forWriting ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, kBusyWaitMs);
            // The writer checks the whole file once as it starts; a reader only that it is a
            // history (its queries then tell a damaged page: ReadFailed).
            bool sound = false, empty = false;
            {
                // quick_check gives the single row "ok" for a sound file and a description of the
                // damage otherwise. The reader's query gives "ok" once the schema holds anything;
                // on a file with no tables it ends without a row, which is what marks it as empty.
                Statement check(m_db, forWriting ? "PRAGMA quick_check" : "SELECT 'ok' FROM sqlite_master LIMIT 1");
                sound = check.Ok() && check.Row() && check.Text(0) == "ok";
                empty = !forWriting && !sound && check.Ok() && check.Done();
            }  // ended before anything is written
            if (empty) {
                // A writer that is just making it: no history yet, as without the file.
                sqlite3_close(m_db);
                m_db = nullptr;
                return Opened::Ok;
            }
            // The write-ahead log lets readers go on while the writer commits. With it,
            // synchronous=NORMAL may lose the latest commits in a power cut but keeps the file
            // consistent. The schema comes last, once both settings hold.
            if (sound && (!forWriting || (Execute("PRAGMA journal_mode=WAL") &&
                                          Execute("PRAGMA synchronous=NORMAL") && Execute(kSchema))))
                return opened;
        }
        // The message belongs to the connection, so it is copied before the close. SQLite usually
        // hands out a connection even when opening failed, and that one has to be closed too.
        if (m_db && sqlite3_errcode(m_db) != SQLITE_OK) m_why = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        // Damaged: only the writer moves it aside, with the date, and starts a new one.
        if (!forWriting || attempt > 0) break;
        m_movedTo = m_path + ".damaged-" + DateStamp();
        if (rename(m_path.c_str(), m_movedTo.c_str()) != 0) {
            m_why = m_path + ": " + std::strerror(errno);
            break;
        }
        // The log and its index belong to the moved file; left behind, they would lie beside a new
        // database they do not fit. Either may be absent, so a failed rename is ignored.
        for (const char* part : {"-wal", "-shm"})
            rename((m_path + part).c_str(), (m_movedTo + part).c_str());
        // SQLite takes an empty file for a new database. Making it here sets its mode, and O_EXCL
        // makes sure that it really is new.
        const int file = open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0) close(file);
        opened = Opened::MovedAside;
    }
    return Opened::Failed;
}

// All or nothing: the samples, their hourly sums and the outage changes are committed together, so
// the sums cannot drift from the samples they were made of.
bool HistoryStore::Record(const MonitorSample& sample, const std::vector<LinkChange>& changes) {
    if (!m_db || !Execute("BEGIN")) return false;
    bool done = true;
    {
        Statement insert(m_db, "INSERT INTO samples(time_ms, link, works, rtt_ms) VALUES(?,?,?,?)");
        // The first check of an hour inserts the row, later ones add to it; excluded.worked is the
        // value the insert would have stored. Three checks of which the last fails leave checks,
        // worked at 1, 1, then 2, 2, then 3, 2.
        Statement hour(m_db,
                       "INSERT INTO hours VALUES(?,?,1,?) ON CONFLICT(link, hour) DO UPDATE"
                       " SET checks = checks + 1, worked = worked + excluded.worked");
        Statement trip(m_db,
                       "INSERT INTO trips VALUES(?,?,?,1) ON CONFLICT(link, hour, rtt_ms) DO UPDATE SET count = count + 1");
        for (std::size_t i = 0; i < kWatchedLinks && done; ++i) {
            const LinkCheckResult& check = sample.links[i];
            // A link that was not checked leaves no row at all, so it counts neither as working
            // nor as broken in the figures.
            if (!check.works) continue;
            const std::string link(WatchedLinkName(static_cast<WatchedLink>(i)));
            insert.Bind(1, sample.timeMs).Bind(2, link);
            insert.Bind(3, *check.works ? 1 : 0);
            if (check.roundTripMs) insert.Bind(4, static_cast<int64_t>(*check.roundTripMs));
            else insert.BindNull(4);
            // The hour must be computed as in the schema, by the same whole division, or the sums
            // would not match those taken from older samples.
            done = insert.Run() && hour.Bind(1, link).Bind(2, sample.timeMs / kHourMs).Bind(3, *check.works ? 1 : 0).Run();
            if (done && check.roundTripMs)
                done = trip.Bind(1, link).Bind(2, sample.timeMs / kHourMs).Bind(3, static_cast<int64_t>(*check.roundTripMs)).Run();
        }
        Statement open(m_db, "INSERT INTO outages(link, cause, start_ms) VALUES(?,?,?)");
        Statement close(m_db,
                        "UPDATE outages SET end_ms = ?, end_reason = 'came-back' WHERE link = ? AND end_ms IS NULL");
        // A link that works again ends its open outage; one that stopped working starts a row
        // whose end_ms stays NULL until it is closed here, by CloseOpenOutages or by RecordGap.
        for (const LinkChange& change : changes) {
            if (!done) break;
            if (change.unchecked) continue;  // not checked is no outage
            const std::string link(WatchedLinkName(change.link));
            done = change.works ? close.Bind(1, change.timeMs).Bind(2, link).Run()
                                : open.Bind(1, link).Bind(2, change.cause).Bind(3, change.timeMs).Run();
        }
    }
    if (!done) m_why = sqlite3_errmsg(m_db);
    if (done && Execute("COMMIT")) return true;
    // A commit that failed (a full disk) leaves its transaction open: ended here, so that the
    // next sample begins afresh once there is room again.
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Ends the open outages at the latest sample, the last moment anything was known, rather than now.
// An outage begun at 5000 with the last sample at 9000 ends at 9000; with the last sample at 4000
// it ends at 5000, never before its start. COALESCE covers an empty samples table, because MAX
// with a NULL argument would give NULL.
bool HistoryStore::CloseOpenOutages(const std::string& reason) {
    if (!m_db) return false;
    Statement close(m_db,
                    "UPDATE outages SET end_reason = ?1, end_ms = MAX(start_ms, COALESCE("
                    "(SELECT MAX(time_ms) FROM samples), start_ms)) WHERE end_ms IS NULL");
    return close.Ok() && close.Bind(1, reason).Run();
}

// Nothing is known about the links during a gap, so open outages end where it starts, or at their
// own start if that is later. The gap is stored only if that worked.
bool HistoryStore::RecordGap(int64_t startMs, int64_t endMs) {
    if (!m_db) return false;
    Statement close(m_db,
                    "UPDATE outages SET end_ms = MAX(start_ms, ?1), end_reason = 'not-watched' WHERE end_ms IS NULL");
    Statement gap(m_db, "INSERT INTO gaps(start_ms, end_ms) VALUES(?,?)");
    return close.Bind(1, startMs).Run() && gap.Bind(1, startMs).Bind(2, endMs).Run();
}

bool HistoryStore::Prune(int64_t nowMs, int keepDays) {
    if (!m_db) return false;
    // Samples go by the exact cutoff, the sums by whole hours. With a cutoff of 7,300,000 the
    // samples before it are deleted, but hour 2, which began at 7,200,000, keeps its full sums.
    const int64_t before = nowMs - static_cast<int64_t>(keepDays) * 86400000LL;
    Statement samples(m_db, "DELETE FROM samples WHERE time_ms < ?");
    // An outage still open is kept however old its start is.
    Statement outages(m_db, "DELETE FROM outages WHERE end_ms IS NOT NULL AND end_ms < ?");
    Statement gaps(m_db, "DELETE FROM gaps WHERE end_ms < ?");
    Statement hours(m_db, "DELETE FROM hours WHERE hour < ?");
    Statement trips(m_db, "DELETE FROM trips WHERE hour < ?");
    return samples.Bind(1, before).Run() && outages.Bind(1, before).Run() && gaps.Bind(1, before).Run() &&
           hours.Bind(1, before / kHourMs).Run() && trips.Bind(1, before / kHourMs).Run();
}

// Gives the outages that reach into the time from sinceMs on, including those that began before
// it, in order of their start. An open one has no endMs.
std::vector<Outage> HistoryStore::Outages(int64_t sinceMs) const {
    std::vector<Outage> outages;
    if (!m_db) return outages;
    Statement query(m_db,
                    "SELECT link, cause, start_ms, end_ms, COALESCE(end_reason, '') FROM outages"
                    " WHERE end_ms IS NULL OR end_ms >= ? ORDER BY start_ms");
    query.Bind(1, sinceMs);
    while (query.Row()) {
        Outage outage{query.Text(0), query.Text(1), query.Int(2), std::nullopt, query.Text(4)};
        if (!query.Null(3)) outage.endMs = query.Int(3);
        outages.push_back(std::move(outage));
    }
    NoteRead(query.Failed());
    return outages;
}

std::vector<LinkFigures> HistoryStore::Figures(int64_t sinceMs) const {
    std::vector<LinkFigures> figures;
    if (!m_db) {
        // No history yet: every link, never checked.
        for (std::size_t i = 0; i < kWatchedLinks; ++i)
            figures.push_back({.link = std::string(WatchedLinkName(static_cast<WatchedLink>(i))), .medianMs = {}, .p95Ms = {}});
        return figures;
    }
    // The hour sinceMs falls in is read from the samples, the whole hours after it from their
    // sums: the same figures as from every sample.
    const int64_t firstHour = sinceMs / kHourMs + (sinceMs % kHourMs != 0);
    // The first whole hour is rounded up. For sinceMs = 5,000,000 it is hour 2, so the samples
    // from 5,000,000 up to 7,200,000 are read singly and the sums from hour 2 on. When sinceMs is
    // exactly on the hour, the range of single samples is empty and nothing is counted twice.
    const int64_t wholeFrom = firstHour * kHourMs;
    for (std::size_t i = 0; i < kWatchedLinks; ++i) {
        LinkFigures link;
        link.link = WatchedLinkName(static_cast<WatchedLink>(i));
        // Sorted by round trip, which lets nth below find a rank by walking the counts instead of
        // listing each measurement.
        std::map<int64_t, int64_t> trips;  // round trip → how often
        {
            Statement part(m_db, "SELECT works, rtt_ms FROM samples WHERE link = ? AND time_ms >= ? AND time_ms < ?");
            part.Bind(1, link.link).Bind(2, sinceMs).Bind(3, wholeFrom);
            while (part.Row()) {
                ++link.checks;
                link.worked += part.Int(0);
                if (!part.Null(1)) ++trips[part.Int(1)];
            }
            NoteRead(part.Failed());
        }
        {
            // SUM over no rows is NULL, so COALESCE gives 0 for a link without whole hours.
            Statement hours(m_db, "SELECT COALESCE(SUM(checks), 0), COALESCE(SUM(worked), 0) FROM hours WHERE link = ? AND hour >= ?");
            hours.Bind(1, link.link).Bind(2, firstHour);
            if (hours.Row()) {
                link.checks += hours.Int(0);
                link.worked += hours.Int(1);
            }
            NoteRead(hours.Failed());
        }
        {
            Statement whole(m_db, "SELECT rtt_ms, SUM(count) FROM trips WHERE link = ? AND hour >= ? GROUP BY rtt_ms");
            whole.Bind(1, link.link).Bind(2, firstHour);
            while (whole.Row()) trips[whole.Int(0)] += whole.Int(1);
            NoteRead(whole.Failed());
        }
        int64_t measured = 0;
        for (const auto& [trip, count] : trips) measured += count;
        // The k-th smallest round trip, k from 0.
        const auto nth = [&](int64_t k) -> std::optional<uint32_t> {
            // With 10 ms counted three times and 20 ms twice, k = 3 passes the first entry,
            // becomes 0 and lands on 20 ms.
            for (const auto& [trip, count] : trips) {
                if (k < count) return static_cast<uint32_t>(trip);
                k -= count;
            }
            return std::nullopt;
        };
        // Ranks count from 0. The median is the lower of the two middle values when the number is
        // even; the 95th percentile is rounded up to a real measurement. Ten measurements give
        // ranks 4 and 9, a hundred give 49 and 94. Without measurements both stay unset.
        if (measured > 0) {
            link.medianMs = nth((measured - 1) / 2);
            link.p95Ms = nth((measured * 95 + 99) / 100 - 1);
        }
        figures.push_back(std::move(link));
    }
    return figures;
}

// Splits the time from fromMs to toMs into buckets of equal length, including those without any
// check. An empty or reversed range or a bucket length of 0 or less gives no buckets.
std::vector<TimelineBucket> HistoryStore::Timeline(const std::string& link, int64_t fromMs, int64_t toMs,
                                                   int64_t bucketMs) const {
    std::vector<TimelineBucket> buckets;
    if (!m_db || bucketMs <= 0 || toMs <= fromMs) return buckets;
    const bool hourly = bucketMs % kHourMs == 0;
    // An hour's sums cannot be divided, so the start moves back to the full hour: 5,000,000
    // becomes 3,600,000. Each hour then falls wholly into one bucket.
    if (hourly) fromMs -= fromMs % kHourMs;
    for (int64_t start = fromMs; start < toMs; start += bucketMs) buckets.push_back({.startMs = start, .meanRttMs = {}});
    const auto at = [&](int64_t ms) -> TimelineBucket* {
        const int64_t index = (ms - fromMs) / bucketMs;
        return index >= 0 && index < static_cast<int64_t>(buckets.size()) ? &buckets[index] : nullptr;
    };
    // Kept beside the buckets because one bucket may gather several hours; the mean is taken at
    // the end from the totals, not from the hours' own means.
    std::vector<int64_t> tripSums(buckets.size()), tripCounts(buckets.size());
    if (hourly) {
        Statement hours(m_db, "SELECT hour, checks, worked FROM hours WHERE link = ? AND hour >= ? AND hour < ?");
        // The end is rounded up so that an hour already begun is included: toMs = 7,300,000 gives
        // the limit 3 and reads hour 2, while 7,200,000 gives 2 and leaves it out.
        hours.Bind(1, link).Bind(2, fromMs / kHourMs).Bind(3, (toMs + kHourMs - 1) / kHourMs);
        while (hours.Row())
            if (TimelineBucket* bucket = at(hours.Int(0) * kHourMs)) {
                bucket->checks += hours.Int(1);
                bucket->worked += hours.Int(2);
            }
        NoteRead(hours.Failed());
        Statement trips(m_db,
                        "SELECT hour, SUM(rtt_ms * count), SUM(count) FROM trips WHERE link = ? AND hour >= ? AND hour < ?"
                        " GROUP BY hour");
        trips.Bind(1, link).Bind(2, fromMs / kHourMs).Bind(3, (toMs + kHourMs - 1) / kHourMs);
        while (trips.Row())
            if (TimelineBucket* bucket = at(trips.Int(0) * kHourMs)) {
                tripSums[bucket - buckets.data()] += trips.Int(1);
                tripCounts[bucket - buckets.data()] += trips.Int(2);
            }
    } else {
        // SQLite divides whole numbers here, so the first column is the bucket's number. With
        // fromMs = 1000 and buckets of 500, a sample at 1700 is in bucket 1, whose start, 1500, is
        // what at() gets below.
        Statement samples(m_db,
                          "SELECT (time_ms - ?1) / ?2, COUNT(*), SUM(works), SUM(rtt_ms), COUNT(rtt_ms) FROM samples"
                          " WHERE link = ?3 AND time_ms >= ?1 AND time_ms < ?4 GROUP BY 1");
        samples.Bind(1, fromMs).Bind(2, bucketMs).Bind(3, link).Bind(4, toMs);
        while (samples.Row())
            if (TimelineBucket* bucket = at(fromMs + samples.Int(0) * bucketMs)) {
                // Set rather than added, because the grouping gives one row per bucket. A sum of
                // round trips that is NULL reads as 0, and its count of 0 leaves the mean unset.
                bucket->checks = samples.Int(1);
                bucket->worked = samples.Int(2);
                tripSums[bucket - buckets.data()] = samples.Int(3);
                tripCounts[bucket - buckets.data()] = samples.Int(4);
            }
        NoteRead(samples.Failed());
    }
    for (std::size_t i = 0; i < buckets.size(); ++i)
        if (tripCounts[i] > 0) buckets[i].meanRttMs = static_cast<uint32_t>(tripSums[i] / tripCounts[i]);
    return buckets;
}

// Called by const queries once their rows are read. The first failure is the one kept, so a later
// one does not replace its message.
void HistoryStore::NoteRead(bool failed) const {
    if (!failed || m_readFailed) return;
    m_readFailed = true;
    m_why = sqlite3_errmsg(m_db);
}

// In UTC, with the milliseconds cut off.
std::string IsoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Shows the two largest units and cuts off the rest: 3,725,000 ms gives "1 h 02 min", 125,000 ms
// gives "2 min 05 s".
std::string SpanText(int64_t ms) {
    const long long s = ms / 1000;
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%lld s", s);
    return text;
}

// An open outage leaves end and seconds empty but keeps their commas, so the columns stay in
// place.
std::string OutagesCsv(const std::vector<Outage>& outages) {
    std::string csv = "start,end,seconds,link,cause,end_reason\n";
    for (const Outage& outage : outages)
        csv += IsoTime(outage.startMs) + "," + (outage.endMs ? IsoTime(*outage.endMs) : "") + "," +
               (outage.endMs ? std::to_string((*outage.endMs - outage.startMs) / 1000) : "") + "," + outage.link +
               "," + outage.cause + "," + outage.endReason + "\n";
    return csv;
}

std::optional<int64_t> HistoryStore::LastSampleMs() const {
    if (!m_db) return std::nullopt;
    Statement last(m_db, "SELECT MAX(time_ms) FROM samples");
    // MAX over an empty table still gives a row, holding NULL, so both checks are needed. A failed
    // step gives no value either.
    if (!last.Row() || last.Null(0)) return std::nullopt;
    return last.Int(0);
}

// Takes digits followed by one unit letter: "90m" gives 5,400,000 ms. Signs, spaces and fractions
// are refused. The length limit leaves at most seven digits, so even 9999999d stays far within
// int64_t.
std::optional<int64_t> ParseSpan(const std::string& text) {
    if (text.size() < 2 || text.size() > 8) return std::nullopt;
    int64_t number = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        number = number * 10 + (text[i] - '0');
    }
    switch (text.back()) {
        case 's': return number * 1000;
        case 'm': return number * 60000;
        case 'h': return number * 3600000;
        case 'd': return number * 86400000;
        default: return std::nullopt;
    }
}

}  // namespace qarvel
