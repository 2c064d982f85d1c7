/*
 * Collects the PC's PPPoE, PPTP, L2TP and mobile broadband profiles and copies an account from
 * them into the router's WAN settings. Load reads either a folder of keyfiles or the output of
 * nmcli; both parsers gather raw strings in a ProfileFields, and Finish turns those into a
 * RasEntry according to kind. The entries are then sorted by name and cut to ten, so a lookup
 * yields the first entry of its kind by name. Load must run before the Find and Has calls, which
 * see only what it left in m_entries. The import functions each load a list of their own and write
 * the settings last.
 */
#include "pcnet/ras_entry_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pcnet/command.h"
#include "pcnet/network_manager.h"
#include "router/defaults.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// A longer nmcli answer is dropped whole rather than cut to this size.
constexpr std::size_t kMaxNmcliOutput = 256 * 1024;
constexpr std::string_view kNoAddress = "0.0.0.0";

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Calls line(text) for every line of at most kMaxLineBytes; longer lines are passed over.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
    // Each round hands on the piece before '\n' and moves past it: "a\nb" gives "a", then "b",
    // where eol is npos and text becomes empty. A final newline adds no empty line, but an empty
    // line in the middle does reach the callback.
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view one = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (one.size() <= kMaxLineBytes) line(one);
    }
}

// The escapes of a keyfile value: \s \t \n \r \\ (anything else keeps its character).
std::string UnescapeKeyfile(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash in last place has nothing to escape and is kept, so the ++i below stays in
        // range. ParseKeyfile trims before it calls this, so "\sbob" still becomes " bob" with its
        // leading space.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The first separator that no backslash escapes.
std::size_t FindUnescaped(std::string_view text, char separator) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Steps over the escaped character too: in "a\:b:c" the colon at index 2 is passed
            // over and 4 is returned.
            ++i;
            continue;
        }
        if (text[i] == separator) return i;
    }
    return std::string_view::npos;
}

// "10.0.0.5/24,10.0.0.1" or "10.0.0.5/24, 10.0.0.6/24": the first address, when it is one.
std::string FirstAddress(std::string_view value) {
    value = Trim(value.substr(0, value.find_first_of(",|")));
    value = value.substr(0, value.find('/'));
    return IsIpv4(value) ? std::string(value) : std::string();
}

// The service type matters for "vpn" only. It is a dotted name of which just the end is compared,
// so "org.freedesktop.NetworkManager.l2tp" gives L2tp. Any other VPN gives None, and the loaders
// leave such entries out.
RasKind KindOf(std::string_view type, std::string_view vpnServiceType) {
    if (type == "pppoe") return RasKind::Pppoe;
    if (type == "gsm" || type == "cdma") return RasKind::MobileBroadband;
    if (type != "vpn") return RasKind::None;
    if (EndsWith(vpnServiceType, ".pptp")) return RasKind::Pptp;
    if (EndsWith(vpnServiceType, ".l2tp")) return RasKind::L2tp;
    return RasKind::None;
}

// The fields a profile may give, before its kind decides which count. Only these are ever
// taken from a profile; secrets are never among them.
struct ProfileFields {
    std::string id, type, pppoeUser, pppoeService, vpnType, vpnGateway, vpnUser, address;
};

// Clears the account fields first, so an entry used before keeps nothing from its last profile.
// The name is not touched: callers set it themselves.
void Finish(const ProfileFields& f, RasEntry& entry) {
    entry.kind = KindOf(f.type, f.vpnType);
    entry.user.clear();
    entry.service.clear();
    entry.address.clear();
    // A mobile broadband profile is a dial-up connection with no account the router takes.
    if (entry.kind == RasKind::Pppoe) {
        entry.user = f.pppoeUser;
        entry.service = f.pppoeService;
    } else if (entry.kind == RasKind::Pptp || entry.kind == RasKind::L2tp) {
        entry.user = f.vpnUser;
        entry.service = f.vpnGateway;
        entry.address = f.address;
    }
}

// vpn.data as nmcli shows it: "gateway = vpn.example, user = bob".
void ParseVpnData(std::string_view data, ProfileFields& f) {
    // Items without '=' are skipped, and only the first '=' splits, so a value may contain more of
    // them. Trimming turns " user = bob" into "user" and "bob". Keys other than these two are
    // dropped here.
    while (!data.empty()) {
        const auto comma = FindUnescaped(data, ',');
        const std::string_view item = data.substr(0, comma);
        data = comma == std::string_view::npos ? std::string_view{} : data.substr(comma + 1);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(item.substr(0, eq));
        const std::string value(Trim(item.substr(eq + 1)));
        if (key == "gateway") f.vpnGateway = value;
        if (key == "user") f.vpnUser = value;
    }
}

// The first kMaxEntries of a list by name, in byte order.
template <class T>
void KeepFirstByName(std::vector<T>& list) {
    // Stable, so profiles of the same name stay in the order they were read. Byte order puts
    // "Zeta" before "alpha".
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.name < b.name; });
    if (list.size() > static_cast<std::size_t>(CRasEntryList::kMaxEntries))
        list.resize(CRasEntryList::kMaxEntries);
}

bool NetworkManagerRuns(const std::string& nmcli) {
    std::string output;
    // Success of the command is not enough, since nmcli may answer while reporting another state;
    // the first line must read "running".
    return RunCommand({nmcli, "-t", "-f", "RUNNING", "general"}, kNmcliTimeoutMs, &output) == 0 &&
           Trim(output.substr(0, output.find('\n'))) == "running";
}

}  // namespace

PhoneBookSource DefaultPhoneBookSource() {
    return {GetRouterDefaults().phoneBookFolder, FindProgram("nmcli")};
}

bool ParseKeyfile(std::string_view text, RasEntry& entry) {
    // On both false returns entry is left as it was.
    if (text.size() > kMaxKeyfileBytes) return false;
    ProfileFields f;
    std::string section;
    ForEachLine(text, [&](std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') return;
        if (line.front() == '[') {
            // A header without its closing bracket clears the section, so the keys below it are
            // ignored instead of being credited to the section before.
            section = line.back() == ']' ? std::string(line.substr(1, line.size() - 2)) : "";
            return;
        }
        // Only the first '=' splits: "id=a=b" gives the value "a=b".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        struct Wanted {
            std::string_view section, key;
            std::string ProfileFields::*field;
        };
        // Section and key must both match, and the member pointer says which field receives the
        // value. A key that is to be read as plain text needs only a row here; when it is repeated
        // in the file, the last one wins.
        static const Wanted kWanted[] = {
            {"connection", "id", &ProfileFields::id},
            {"connection", "type", &ProfileFields::type},
            {"pppoe", "username", &ProfileFields::pppoeUser},
            {"pppoe", "service", &ProfileFields::pppoeService},
            {"vpn", "service-type", &ProfileFields::vpnType},
            {"vpn", "gateway", &ProfileFields::vpnGateway},
            {"vpn", "user", &ProfileFields::vpnUser},
        };
        for (const auto& w : kWanted)
            if (section == w.section && key == w.key) f.*w.field = UnescapeKeyfile(value);
        if (section == "ipv4" && key == "address1") f.address = FirstAddress(value);
    });
    // True means only that the profile has a name. Its kind may still be None, which LoadFolder
    // checks for itself.
    if (f.id.empty()) return false;
    entry.name = f.id;
    Finish(f, entry);
    return true;
}

std::vector<NmProfile> ParseNmcliList(std::string_view output) {
    std::vector<NmProfile> profiles;
    ForEachLine(output, [&](std::string_view line) {
        // Terse output puts a backslash before a colon inside a name, so "Home\:1:pppoe" must
        // split at the second colon. A line with an empty name is skipped.
        const auto colon = FindUnescaped(line, ':');
        if (colon == std::string_view::npos || colon == 0) return;
        profiles.push_back(
            {UnescapeTerse(line.substr(0, colon)), UnescapeTerse(Trim(line.substr(colon + 1)))});
    });
    return profiles;
}

void ParseNmcliProfile(std::string_view output, const std::string& type, RasEntry& entry) {
    ProfileFields f;
    f.type = type;
    ForEachLine(output, [&](std::string_view line) {
        // The field names asked for hold no colon, so the first one is the separator; escaped
        // colons can occur only in the value.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view field = line.substr(0, colon);
        const std::string value = UnescapeTerse(Trim(line.substr(colon + 1)));
        if (field == "pppoe.username") f.pppoeUser = value;
        if (field == "pppoe.service") f.pppoeService = value;
        if (field == "vpn.service-type") f.vpnType = value;
        if (field == "vpn.data") ParseVpnData(value, f);
        if (field == "ipv4.addresses") f.address = FirstAddress(value);
    });
    Finish(f, entry);
}

void CRasEntryList::LoadFolder() {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // A missing or unreadable folder sets error, the loop does not run, and the phone book stays
    // empty.
    for (std::filesystem::directory_iterator it(m_source.profileFolder, error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".nmconnection") files.push_back(it->path());
    }
    // Directory order is unspecified; sorting before the cut makes the same files count on every
    // load.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxKeyfiles) files.resize(kMaxKeyfiles);
    for (const auto& path : files) {
        // Opening a FIFO could block, so only regular files go on. The size is checked before
        // memory is set aside for the text.
        if (!std::filesystem::is_regular_file(path, error)) continue;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size > kMaxKeyfileBytes) continue;
        std::ifstream in(path, std::ios::binary);
        std::string text(static_cast<std::size_t>(size), '\0');
        // Fails when the file has shrunk since its size was taken, so half-filled text is not
        // parsed.
        if (!in.read(text.data(), static_cast<std::streamsize>(size))) continue;
        RasEntry entry;
        if (ParseKeyfile(text, entry) && entry.kind != RasKind::None)
            m_entries.push_back(std::move(entry));
    }
}

void CRasEntryList::LoadFromNetworkManager() {
    const std::string& nmcli = m_source.nmcli;
    if (nmcli.empty() || !NetworkManagerRuns(nmcli)) return;
    std::string output;
    if (RunCommand({nmcli, "-t", "-f", "NAME,TYPE", "connection", "show"}, kNmcliTimeoutMs,
                   &output) != 0 ||
        output.size() > kMaxNmcliOutput)
        return;
    std::vector<NmProfile> profiles = ParseNmcliList(output);
    // Only dial-up kinds: wired and wireless networks are no accounts.
    std::erase_if(profiles, [](const NmProfile& p) {
        return p.type != "pppoe" && p.type != "vpn" && p.type != "gsm" && p.type != "cdma";
    });
    KeepFirstByName(profiles);  // before asking for details: at most ten more nmcli runs
    // Only the profiles that may be accounts are read, with the fields of their type.
    for (const NmProfile& profile : profiles) {
        RasEntry entry;
        entry.name = profile.name;
        const char* fields = profile.type == "pppoe" ? "pppoe.username,pppoe.service"
                             : profile.type == "vpn" ? "vpn.service-type,vpn.data,ipv4.addresses"
                                                     : nullptr;
        std::string details;
        // When the details cannot be read, the kind stays None and the profile is left out. The
        // word "id" makes nmcli take the name as a name, even if it looks like a UUID.
        if (fields &&
            RunCommand({nmcli, "-t", "-f", fields, "connection", "show", "id", profile.name},
                       kNmcliTimeoutMs, &details) == 0 &&
            details.size() <= kMaxNmcliOutput)
            ParseNmcliProfile(details, profile.type, entry);
        else if (!fields)
            entry.kind = KindOf(profile.type, {});  // mobile broadband: no fields to read
        if (entry.kind != RasKind::None) m_entries.push_back(std::move(entry));
    }
}

bool CRasEntryList::Load() {
    // Starting empty lets Load be called again. It also ends the life of pointers that First gave
    // out earlier.
    m_entries.clear();
    // A configured folder is the only source even when it yields nothing; nmcli is not tried after
    // it.
    if (!m_source.profileFolder.empty())
        LoadFolder();
    else
        LoadFromNetworkManager();
    KeepFirstByName(m_entries);
    m_nCount = static_cast<int>(m_entries.size());
    return m_nCount > 0;
}

const RasEntry* CRasEntryList::First(RasKind kind) const {
    for (const RasEntry& entry : m_entries)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

bool CRasEntryList::FindPppoeAccount(std::string& user, std::string& service) const {
    user.clear();
    service.clear();
    // The outputs are already empty here, so false comes with two empty strings.
    const RasEntry* entry = First(RasKind::Pppoe);
    if (!entry) return false;
    user = entry->user;
    service = entry->service;
    return true;
}

bool CRasEntryList::FindTunnelAccount(RasKind kind, std::string& user, std::string& address,
                                      std::string& server) const {
    user.clear();
    address = kNoAddress;
    server = kind == RasKind::Pptp ? kNoAddress : std::string_view();
    const RasEntry* entry = First(kind);
    if (!entry) return false;
    user = entry->user;
    if (!entry->address.empty()) address = entry->address;
    server = entry->service;
    return true;
}

bool CRasEntryList::FindPptpAccount(std::string& user, std::string& address,
                                    std::string& server) const {
    return FindTunnelAccount(RasKind::Pptp, user, address, server);
}

bool CRasEntryList::FindL2tpAccount(std::string& user, std::string& address,
                                    std::string& server) const {
    return FindTunnelAccount(RasKind::L2tp, user, address, server);
}

bool ImportPppoeAccount(const PhoneBookSource& source, PppoeWanSettings& pppoe) {
    CRasEntryList list(source);
    if (!list.Load()) return false;
    // Locals take the result, because FindPppoeAccount empties its outputs even when it finds
    // nothing.
    std::string user, service;
    if (!list.FindPppoeAccount(user, service)) return false;
    pppoe.userName = user;
    pppoe.serviceName = service;
    return true;
}

namespace {

bool ImportTunnelAccount(const PhoneBookSource& source, RasKind kind, TunnelWanSettings& tunnel) {
    CRasEntryList list(source);
    if (!list.Load()) return false;
    // Needed before the lookup: the copies below are unconditional, and without an entry they
    // would put placeholders over the user's settings.
    if (kind == RasKind::Pptp ? !list.HasPptpEntry() : !list.HasL2tpEntry()) return false;
    std::string user, address, server;
    const bool found = kind == RasKind::Pptp ? list.FindPptpAccount(user, address, server)
                                             : list.FindL2tpAccount(user, address, server);
    tunnel.userName = user;
    tunnel.ipAddress = address;
    tunnel.serverName = server;
    return found;
}

}  // namespace

bool ImportPptpAccount(const PhoneBookSource& source, TunnelWanSettings& pptp) {
    return ImportTunnelAccount(source, RasKind::Pptp, pptp);
}

bool ImportL2tpAccount(const PhoneBookSource& source, TunnelWanSettings& l2tp) {
    return ImportTunnelAccount(source, RasKind::L2tp, l2tp);
}

}  // namespace qarvel
