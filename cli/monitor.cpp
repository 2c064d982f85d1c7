// qarvel-cli monitor and history: the chain watched over time, and what its history holds.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/human_report.h"
#include "cli/interruption.h"
#include "router/settings.h"
#include "router/wait.h"
#include "setup/diagnosis.h"
#include "setup/history_store.h"
#include "setup/monitor.h"

namespace qarvel::cli {
namespace {

// One hour, measured between the times of samples rather than by a timer.
constexpr int64_t kPruneEveryMs = 3600000;

// "04:53:15" or "2026-12-18 04:53": a person's, in local time; the date only when it is not today.
std::string LocalTime(int64_t ms, bool withDate) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    // The caller chooses the date through withDate. The longer form has 19 characters, so it fits
    // in the buffer with its end mark.
    std::strftime(text, sizeof text, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    return text;
}

// The running line on a terminal: each link with its latest samples, the newest last ("+"
// worked, "x" failed, "." not checked), as many as the width allows.
constexpr std::size_t kRecentSamples = 24;
// Builds the line anew from the kept samples at each call, so a change of the terminal's width
// takes effect with the next sample.
std::string RecentLine(const std::deque<MonitorSample>& recent, std::size_t columns) {
    std::size_t names = 0;
    // The 3 are the two blanks between links and the one after the name; the first link needs only
    // one of them.
    for (std::size_t i = 0; i < kWatchedLinks; ++i) names += WatchedLinkName(static_cast<WatchedLink>(i)).size() + 3;
    // The last column stays free, and the comparison keeps the unsigned subtraction from wrapping
    // on a narrow terminal. Were there 4 links with names taking 30 columns, 80 columns would give
    // (80 - 1 - 30) / 4 = 12 samples each.
    const std::size_t room = columns > names + 1 ? (columns - 1 - names) / kWatchedLinks : 0;
    // At least 3 samples are shown even when there is no room, so the line can be wider than a
    // very narrow terminal; more than 24 are not kept.
    const std::size_t shown = std::clamp<std::size_t>(room, 3, kRecentSamples);
    std::string line;
    for (std::size_t i = 0; i < kWatchedLinks; ++i) {
        line += (i ? "  " : "") + std::string(WatchedLinkName(static_cast<WatchedLink>(i))) + " ";
        // Skips the oldest: with 20 samples kept and 12 shown it starts at index 8, with fewer
        // than 12 at index 0.
        const std::size_t from = recent.size() > shown ? recent.size() - shown : 0;
        for (std::size_t at = from; at < recent.size(); ++at) {
            const std::optional<bool>& works = recent[at].links[i].works;
            line += !works ? '.' : *works ? '+' : 'x';
        }
    }
    return line;
}

// An outage that still lasts has null for its end and its seconds, so it cannot be taken for one
// of no length. Seconds are cut, not rounded: 1500 ms gives 1.
Json OutageJson(const Outage& outage) {
    Json entry = {{"link", outage.link},
                  {"cause", outage.cause},
                  {"start", IsoTime(outage.startMs)},
                  {"end", outage.endMs ? Json(IsoTime(*outage.endMs)) : Json(nullptr)},
                  {"seconds", outage.endMs ? Json((*outage.endMs - outage.startMs) / 1000) : Json(nullptr)}};
    if (!outage.endReason.empty()) entry["end_reason"] = outage.endReason;
    return entry;
}

// The outages, one line each, for a person.
std::string OutageLines(const std::vector<Outage>& outages) {
    if (outages.empty()) return Say(kNoOutages) + "\n";
    std::string lines = Say(kOutagesHeading) + "\n";
    for (const Outage& outage : outages) {
        const std::string end = outage.endMs ? LocalTime(*outage.endMs, true) : Say(kOutageLasts);
        const std::string length = outage.endMs ? SpanText(*outage.endMs - outage.startMs) : "-";
        lines += "  " + Say(kOutageLine, {LocalTime(outage.startMs, true), end, length, outage.link, outage.cause});
        // These two reasons mean that the watching ended, not that the link came back, so the line
        // says so beside the end time.
        if (outage.endReason == "monitor-stopped" || outage.endReason == "not-watched")
            lines += " " + Say(kMonitorStoppedEnd);
        lines += "\n";
    }
    return lines;
}

// The exit also selects the failure's name: Busy gives "monitor-running", any other
// "history-unavailable".
Outcome HistoryFailed(uint32_t text, const std::string& argument, Exit exit) {
    Outcome failed;
    failed.exit = exit;
    failed.failure = exit == Exit::Busy ? "monitor-running" : "history-unavailable";
    failed.message = text;
    failed.arguments = {argument};
    return failed;
}

// The history opened, or why not.
std::optional<Outcome> OpenHistory(HistoryStore& store, bool forWriting) {
    // No outcome returned means go on. The note about a history moved aside goes to standard
    // error, so it does not get among the JSON lines.
    switch (store.Open(HistoryFolder(), forWriting)) {
        case HistoryStore::Opened::Ok:
            return std::nullopt;
        case HistoryStore::Opened::MovedAside:
            // Said, and carried on with a new history: nothing was deleted.
            std::fprintf(stderr, "qarvel-cli: %s\n", Say(kHistoryMovedAside, store.MovedTo()).c_str());
            return std::nullopt;
        case HistoryStore::Opened::Busy:
            return HistoryFailed(kMonitorBusy, store.Why(), Exit::Busy);
        case HistoryStore::Opened::Failed:
            break;
    }
    return HistoryFailed(kHistoryUnavailable, store.Why(), Exit::Internal);
}

}  // namespace

// The history is opened before the router is contacted, so a busy history ends the run before any
// login. Then come the connection, the sampling loop, the closing of what is still open and the
// report, in that order.
Outcome RunMonitor(CommandContext& context) {
    const CliOptions& options = context.options;
    std::optional<int64_t> duration;
    // Without --duration the watch lasts until a signal asks it to stop.
    if (!options.duration.empty()) {
        duration = ParseSpan(options.duration);
        if (!duration) return Refused({{"--duration", "span", kBadSpan, options.duration}});
    }
    HistoryStore store;
    if (auto failed = OpenHistory(store, true)) return *failed;
    // What a run killed before it could close: ended at its last sample, said so.
    store.CloseOpenOutages("monitor-stopped");

    // A signal ends the watch at the next sample, and the history is closed honestly.
    DeferInterruptions(true);
    WizardSettings settings = FreshSettings(options);
    Json data = Json::object();
    // Holds when Connect succeeds; the two failures that still allow a watch choose another source
    // below.
    WanSource wan = WanSource::StatusPage;
    if (auto failed = Connect(context, settings, data)) {
        std::optional<OtherRouter> other;
        // Another router is looked for only when none was found that this program can set up. If
        // there is none either, other is emptied again and the last branch returns the failure.
        if (failed->failure == "router-not-found") {
            other = ReadOtherRouter(settings, PcDiagnosis(context.hooks.step, context.hooks.ping));
            if (!other->present) other.reset();
        }
        if (other) {
            // A router of another make: watched as far as it lets, its WAN link over UPnP.
            TellOtherRouter(*failed, *other);
            // TellOtherRouter works on the failed outcome, so it has to run before the router's
            // entry is copied from there into this run's data.
            data["router"] = failed->data["router"];
            // Must be set before the monitor and its hooks are made below, since both are built
            // from settings.
            settings.routerAddress = other->address;
            // An interval equal to the least one is long enough. The note tells a router without
            // UPnP from one that has it but is asked too often.
            wan = other->upnp && options.interval >= kUpnpLeastIntervalSeconds ? WanSource::Upnp : WanSource::None;
            const uint32_t said = wan == WanSource::Upnp ? kOtherMakeOverUpnp
                                  : other->upnp          ? kOtherMakeIntervalTooShort
                                                         : kOtherMakeWithoutUpnp;
            std::fprintf(stderr, "qarvel-cli: %s\n", Say(said, other->address).c_str());
        } else if (failed->failure == "login-refused") {
            // Without the router's password its WAN link is not checked; all else is watched.
            wan = WanSource::None;
            std::fprintf(stderr, "qarvel-cli: %s\n", Say(kWanNotWatched).c_str());
        } else {
            // Signals are put back to ending the run at once before this early return, as at the
            // normal end.
            DeferInterruptions(false);
            return *failed;
        }
    }
    ChainMonitor monitor(settings.routerAddress.str(), PublicAddresses(), options.interval);
    const MonitorHooks hooks = SystemMonitorHooks(settings, wan);
    // Two clocks: the wall clock dates the report and the search for outages, the steady one paces
    // the samples and measures the duration, so setting the PC's clock does not lengthen or
    // shorten the watch.
    const int64_t started = hooks.wallMs();
    const int64_t startedSteady = hooks.steadyMs();
    // Empty until the first sample, which therefore cannot be taken for the end of a gap.
    std::optional<int64_t> previous;
    // Starting at 0 makes the first sample prune the history at once, so short watches keep it
    // within keepDays too.
    int64_t pruned = 0;
    bool historyWritten = true;
    std::deque<MonitorSample> recent;
    while (!StopRequested() && (!duration || hooks.steadyMs() - startedSteady < *duration)) {
        const int64_t sampleStart = hooks.steadyMs();
        const MonitorSample sample = monitor.TakeSample(hooks);
        // The gap has to be dealt with before Track: once the states are forgotten, the new sample
        // is not compared with what was seen before the pause.
        if (previous && monitor.IsGap(*previous, sample.timeMs)) {
            // Nobody watched in between (the PC slept, the clock moved): no outage across it.
            store.RecordGap(*previous, sample.timeMs);
            monitor.ForgetStates();
        }
        previous = sample.timeMs;
        // The same list of changes goes to the history and to the output, so the two tell the same
        // story.
        const std::vector<LinkChange> changes = monitor.Track(sample);
        recent.push_back(sample);
        if (recent.size() > kRecentSamples) recent.pop_front();
        // A full disk or a file taken away: said once, the watch goes on, nothing written is lost.
        const bool written = store.Record(sample, changes);
        // Only a switch between working and failing is told. Ten failed writes in a row give one
        // line, and the first that works again gives another.
        if (written != historyWritten) {
            std::fprintf(stderr, "qarvel-cli: %s\n",
                         (written ? Say(kHistoryWrittenAgain) : Say(kHistoryNotWritten, store.Why())).c_str());
            historyWritten = written;
        }
        for (const LinkChange& change : changes) {
            const std::string link(WatchedLinkName(change.link));
            if (options.json) {
                Json line = {{"time", IsoTime(change.timeMs)}, {"link", link}};
                if (change.unchecked) {
                    // A link that was not checked has null here and a "reason", never false and a
                    // "cause", so that a script counting failures does not count it.
                    line["works"] = nullptr;
                    line["checked"] = false;
                    line["reason"] = change.cause;
                } else {
                    line["works"] = change.works;
                    if (!change.works) line["cause"] = change.cause;
                }
                context.emit(DocumentText(line));
            } else if (change.unchecked) {
                context.emit(Say(kWanUnreadableLine, LocalTime(change.timeMs, false)));
            } else {
                context.emit(change.works ? Say(kLinkBackLine, {LocalTime(change.timeMs, false), link})
                                          : Say(kLinkDownLine, {LocalTime(change.timeMs, false), link, change.cause}));
            }
        }
        // Drawn after the changes are emitted, because emit clears the progress line. With --json
        // there is no running line.
        if (!options.json && context.status && context.statusColumns) context.status(RecentLine(recent, context.statusColumns()));
        if (sample.timeMs - pruned >= kPruneEveryMs) {
            store.Prune(sample.timeMs, options.keepDays);
            pruned = sample.timeMs;
        }
        // The next sample's turn, or the watch's end if that comes first.
        int64_t rest = options.interval * 1000LL - (hooks.steadyMs() - sampleStart);
        // With a duration of 60 s and 57 s gone, the 8800 ms become 3000.
        if (duration) rest = std::min(rest, startedSteady + *duration - hooks.steadyMs());
        // The check comes before the cast, which would turn a negative rest into a very long wait.
        if (rest > 0) WaitWithMessages(static_cast<uint32_t>(rest));
    }
    // Closed before the outages are read below, so that one still open is reported with an end and
    // the reason for it. Signals stay deferred until this is done.
    store.CloseOpenOutages("monitor-stopped");
    DeferInterruptions(false);
    Json outages = Json::array();
    // Asked from this watch's own start, so the report leaves older history to the history
    // command.
    const std::vector<Outage> found = store.Outages(started);
    for (const Outage& outage : found) outages.push_back(OutageJson(outage));
    data["watched"] = {{"from", IsoTime(started)}, {"to", IsoTime(hooks.wallMs())}, {"interval", options.interval}};
    data["outages"] = std::move(outages);
    // Ctrl-C is how a watch ends: done, with what it found.
    Outcome done = Done(std::move(data));
    // The text for a person; the same outages are in data for --json.
    done.terminalCode = OutageLines(found);
    return done;
}

// Opens the history for reading only, and draws the report from two queries over the same span:
// the outages and each link's figures.
Outcome RunHistory(CommandContext& context) {
    const CliOptions& options = context.options;
    const std::optional<int64_t> span = ParseSpan(options.since);
    if (!span) return Refused({{"--since", "span", kBadSpan, options.since}});
    HistoryStore store;
    if (auto failed = OpenHistory(store, false)) return *failed;
    // Widened before the multiplication, so that milliseconds fit whatever the size of time_t.
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
    const int64_t since = now - *span;
    const std::vector<Outage> found = store.Outages(since);
    Json data = Json::object();
    data["since"] = IsoTime(since);
    Json outages = Json::array();
    for (const Outage& outage : found) outages.push_back(OutageJson(outage));
    data["outages"] = std::move(outages);
    Json links = Json::array();
    std::string lines;
    // Both queries have run once this loop ends, so the ReadFailed check after it covers either of
    // them and throws away what was gathered.
    for (const LinkFigures& link : store.Figures(since)) {
        // Guards against a division by zero. 287 of 288 checks give 99.6527..., which the document
        // keeps as it is and the text shows as 99.65.
        const double availability = link.checks ? 100.0 * static_cast<double>(link.worked) / static_cast<double>(link.checks) : 0;
        links.push_back({{"link", link.link},
                         {"checks", link.checks},
                         {"availability", link.checks ? Json(availability) : Json(nullptr)},
                         {"median_ms", link.medianMs ? Json(*link.medianMs) : Json(nullptr)},
                         {"p95_ms", link.p95Ms ? Json(*link.p95Ms) : Json(nullptr)}});
        // A link never checked in the span stays in the document with nulls, but has no line for a
        // person: 0 % would read as an outage.
        if (!link.checks) continue;
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.2f", availability);
        // Without a median there is only the availability to tell; with one but no 95th
        // percentile, the median stands in for it.
        lines += (link.medianMs ? Say(kLinkFiguresLine, {link.link, percent, std::to_string(*link.medianMs),
                                                         std::to_string(link.p95Ms.value_or(*link.medianMs))})
                                : Say(kLinkAvailabilityLine, {link.link, percent})) +
                 "\n";
    }
    data["links"] = std::move(links);
    // A damaged page met on the way: what was read is not the history.
    if (store.ReadFailed()) return HistoryFailed(kHistoryUnavailable, store.Why(), Exit::Internal);
    Outcome done = Done(std::move(data));
    // The CSV holds the outages alone, so that its rows are all of one kind; the links' figures
    // are left to the other forms.
    if (options.csv) {
        done.terminalCode = OutagesCsv(found);
    } else {
        done.terminalCode = OutageLines(found) + lines;
    }
    return done;
}

}  // namespace qarvel::cli
