#pragma once
// The PC's dial-up phone book: the Internet accounts the PC connected with before the router
// was there. On Linux these are NetworkManager connection profiles, read either through
// nmcli or from a folder of keyfiles. Read only, and never a secret: only the fields below
// are ever kept.

#include <string>
#include <string_view>
#include <vector>

#include "router/settings.h"

namespace qarvel {

// The dial-up kinds a phone book holds; None: any other profile (a wired or wireless network,
// another kind of VPN), which the book leaves out.
enum class RasKind { None, Pppoe, Pptp, L2tp, MobileBroadband };

struct RasEntry {
    std::string name;
    RasKind kind = RasKind::None;
    std::string user;
    std::string service;  // PPPoE: the service name; PPTP / L2TP: the server
    std::string address;  // PPTP / L2TP: the fixed client address; empty when none
};

// Where the phone book is read from. A configured folder wins; otherwise nmcli, when
// NetworkManager runs; otherwise the phone book is empty.
struct PhoneBookSource {
    std::string profileFolder;  // *.nmconnection keyfiles
    std::string nmcli;          // full path of nmcli; empty when there is none
};

// The folder named by "phonebook.folder" in the defaults file, and nmcli from the path.
PhoneBookSource DefaultPhoneBookSource();

// Parsers of outside input, each bounded and each fuzzed.
inline constexpr std::size_t kMaxKeyfileBytes = 64 * 1024;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxKeyfiles = 256;
// One keyfile; false when it names no profile (no [connection] id) or is too large.
bool ParseKeyfile(std::string_view text, RasEntry& entry);
// `nmcli -t -f NAME,TYPE connection show`: name and type of each profile.
struct NmProfile {
    std::string name;
    std::string type;
};
std::vector<NmProfile> ParseNmcliList(std::string_view output);
// `nmcli -t -f ... connection show id NAME` ("field:value" lines) into entry, for its type.
void ParseNmcliProfile(std::string_view output, const std::string& type, RasEntry& entry);

class CRasEntryList {
  public:
    static constexpr int kMaxEntries = 10;

    explicit CRasEntryList(PhoneBookSource source) : m_source(std::move(source)) {}

    // Fills the list with the first kMaxEntries dial-up profiles by name (byte order); true
    // when there is at least one.
    bool Load();
    int Count() const { return m_nCount; }
    const std::vector<RasEntry>& Entries() const { return m_entries; }

    bool FindPppoeAccount(std::string& user, std::string& service) const;
    bool HasPptpEntry() const { return First(RasKind::Pptp) != nullptr; }
    bool HasL2tpEntry() const { return First(RasKind::L2tp) != nullptr; }
    bool FindPptpAccount(std::string& user, std::string& address, std::string& server) const;
    bool FindL2tpAccount(std::string& user, std::string& address, std::string& server) const;

  private:
    const RasEntry* First(RasKind kind) const;
    bool FindTunnelAccount(RasKind kind, std::string& user, std::string& address,
                           std::string& server) const;
    void LoadFolder();
    void LoadFromNetworkManager();

    PhoneBookSource m_source;
    std::vector<RasEntry> m_entries;
    int m_nCount = 0;
};

// Each on a fresh list, into the settings group of its kind; the fields change only when an
// entry of the kind is found, so that nothing the user typed is emptied.
bool ImportPppoeAccount(const PhoneBookSource& source, PppoeWanSettings& pppoe);
bool ImportPptpAccount(const PhoneBookSource& source, TunnelWanSettings& pptp);
bool ImportL2tpAccount(const PhoneBookSource& source, TunnelWanSettings& l2tp);

}  // namespace qarvel
