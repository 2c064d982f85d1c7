// The dial-up phone book against folders of keyfiles and against a stand-in nmcli that
// prints recorded terse output.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "pcnet/ras_entry_list.h"

using namespace qarvel;
namespace fs = std::filesystem;

namespace {

// Builds a PPPoE profile in NetworkManager's keyfile format. The password is there to be missed: a
// later test searches the loaded entries for "TopSecret" and must not find it.
std::string Pppoe(const std::string& id, const std::string& user, const std::string& service) {
    return "[connection]\nid=" + id +
           "\ntype=pppoe\ninterface-name=eth0\n\n[pppoe]\nusername=" + user +
           "\nservice=" + service + "\npassword=TopSecretPppoe\n";
}

// The kind becomes the last part of service-type, the only thing in the text that tells a PPTP
// tunnel from an L2TP or OpenVPN one. Without an address the profile has no address1 line, which
// the import must report as 0.0.0.0.
std::string Vpn(const std::string& id, const std::string& kind, const std::string& gateway,
                const std::string& user, const std::string& address = "") {
    std::string text = "[connection]\nid=" + id +
                       "\ntype=vpn\n\n[vpn]\nservice-type=org.freedesktop.NetworkManager." + kind +
                       "\ngateway=" + gateway + "\nuser=" + user +
                       "\npassword-flags=0\n\n[vpn-secrets]\npassword=TopSecretVpn\n\n[ipv4]\n";
    if (!address.empty()) text += "address1=" + address + "/24,10.9.9.1\nmethod=manual\n";
    return text;
}

std::string Ethernet(const std::string& id) {
    return "[connection]\nid=" + id + "\ntype=ethernet\n\n[ipv4]\nmethod=auto\n";
}

// A folder of keyfiles that goes with the test.
class Book {
  public:
    Book() {
        // mkdtemp writes the folder's final name over the X's, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qarvel-book-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    ~Book() { fs::remove_all(m_dir); }
    Book& Add(const std::string& file, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before anything reads the folder. Adding the same file name again replaces its text.
        std::ofstream(m_dir + "/" + file) << text;
        return *this;
    }
    // The second member is the nmcli command. Left empty, it makes the import read the keyfiles in
    // the folder.
    PhoneBookSource Source() const { return {m_dir, ""}; }
    const std::string& dir() const { return m_dir; }

  private:
    std::string m_dir;
};

struct Imported {
    bool pppoe, pptp, l2tp;
    PppoeWanSettings pppoeWan;
    TunnelWanSettings pptpWan, l2tpWan;
};

// Runs the three imports against one source, each on settings already filled with old values. A
// test can then tell an import that left the settings alone from one that wrote empty ones.
Imported ImportAll(const PhoneBookSource& source) {
    Imported r{};
    r.pppoeWan = {"old user", "", "old service"};
    r.pptpWan = {"1.1.1.1", "", "", "old server", "old", ""};
    r.l2tpWan = r.pptpWan;
    r.pppoe = ImportPppoeAccount(source, r.pppoeWan);
    r.pptp = ImportPptpAccount(source, r.pptpWan);
    r.l2tp = ImportL2tpAccount(source, r.l2tpWan);
    return r;
}

}  // namespace

// Each block has its own Book, whose folder is removed at the closing brace, so no profile carries
// over to the next case.
TEST(PhoneBook, KeyfileFolders) {
    {
        Book empty;
        const Imported r = ImportAll(empty.Source());
        EXPECT_FALSE(r.pppoe || r.pptp || r.l2tp);
        EXPECT_EQ(r.pppoeWan.userName.view(), "old user");  // untouched
        EXPECT_EQ(r.pptpWan.serverName.view(), "old server");
    }
    {
        // A wired network is no dial-up account, and an import that finds no account of its
        // kind leaves what the user typed alone.
        Book modemAndTunnel;
        modemAndTunnel.Add("wired.nmconnection", Ethernet("Wired connection 1"))
            .Add("o.nmconnection", Vpn("Other VPN", "openvpn", "ovpn.example", "x"))
            .Add("m.nmconnection", "[connection]\nid=Mobile\ntype=gsm\n")
            .Add("p.nmconnection", Vpn("Office PPTP", "pptp", "pptp.example", "bob"));
        const Imported r = ImportAll(modemAndTunnel.Source());
        // The flag for PPTP is left out here on purpose of the data: the folder does hold a PPTP
        // account, "Office PPTP".
        EXPECT_FALSE(r.pppoe || r.l2tp);
        EXPECT_EQ(r.pppoeWan.userName.view(), "old user");
        EXPECT_EQ(r.pppoeWan.serviceName.view(), "old service");
        EXPECT_EQ(r.l2tpWan.userName.view(), "old");
        CRasEntryList list(modemAndTunnel.Source());
        EXPECT_TRUE(list.Load());
        EXPECT_EQ(list.Count(), 2);  // the tunnel and the mobile broadband account
    }
    {
        // The first by profile name wins, whatever the file names.
        Book two;
        // File order and profile order are opposed: a.nmconnection holds Zeta and b.nmconnection
        // holds Alpha. Taking the first file would import "zeta".
        two.Add("a.nmconnection", Pppoe("Zeta ISP", "zeta", "z-svc"))
            .Add("b.nmconnection", Pppoe("Alpha ISP", "alpha@isp", "a svc"));
        const Imported r = ImportAll(two.Source());
        EXPECT_TRUE(r.pppoe);
        EXPECT_EQ(r.pppoeWan.userName.view(), "alpha@isp");
        EXPECT_EQ(r.pppoeWan.serviceName.view(), "a svc");
    }
    {
        Book tunnels;
        tunnels.Add("p.nmconnection", Vpn("Office PPTP", "pptp", "pptp.example", "bob"))
            .Add("l.nmconnection", Vpn("Home L2TP", "l2tp", "l2tp.example", "eve", "10.0.0.5"))
            .Add("o.nmconnection", Vpn("Other VPN", "openvpn", "ovpn.example", "x"));
        const Imported r = ImportAll(tunnels.Source());
        EXPECT_FALSE(r.pppoe);
        EXPECT_TRUE(r.pptp);
        EXPECT_EQ(r.pptpWan.userName.view(), "bob");
        EXPECT_EQ(r.pptpWan.ipAddress.view(), "0.0.0.0");  // no fixed address
        EXPECT_EQ(r.pptpWan.serverName.view(), "pptp.example");
        EXPECT_TRUE(r.l2tp);
        EXPECT_EQ(r.l2tpWan.userName.view(), "eve");
        EXPECT_EQ(r.l2tpWan.ipAddress.view(), "10.0.0.5");
        EXPECT_EQ(r.l2tpWan.serverName.view(), "l2tp.example");
    }
}

TEST(PhoneBook, OnlyTenEntriesLongNamesCutAndNoSecrets) {
    // Ten saved networks that sort first hide no account; ten accounts that sort first hide
    // the eleventh.
    Book book;
    // The names a0 to a9 sort before "zz eleventh". If the limit of ten counted every profile,
    // these networks would fill the list and the PPPoE account would not be found.
    for (int i = 0; i < 10; ++i)
        book.Add("e" + std::to_string(i) + ".nmconnection", Ethernet("a" + std::to_string(i)));
    book.Add("z.nmconnection", Pppoe("zz eleventh", "late", ""));
    PppoeWanSettings pppoe;
    EXPECT_TRUE(ImportPppoeAccount(book.Source(), pppoe));
    EXPECT_EQ(pppoe.userName.view(), "late");
    // Now b0 to b9 are accounts and sort first, so they take all ten places. The same import that
    // just succeeded must fail, as the PPPoE account has become the eleventh.
    for (int i = 0; i < 10; ++i)
        book.Add("v" + std::to_string(i) + ".nmconnection",
                 Vpn("b" + std::to_string(i), "pptp", "s", "u"));
    CRasEntryList list(book.Source());
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.Count(), 10);
    EXPECT_FALSE(ImportPppoeAccount(book.Source(), pppoe));

    Book longName;
    const std::string user(80, 'u');
    longName.Add("p.nmconnection", Pppoe("ISP", user, "svc"));
    // Two-byte characters across the cut: never half of one.
    longName.Add("q.nmconnection",
                 Vpn("J PPTP", "pptp", "s", std::string(63, 'x') + "\xC3\xA9\xC3\xA9"));
    EXPECT_TRUE(ImportPppoeAccount(longName.Source(), pppoe));
    // User names are cut to 64 bytes, here from 80.
    EXPECT_EQ(pppoe.userName.view(), user.substr(0, 64));
    TunnelWanSettings pptp;
    EXPECT_TRUE(ImportPptpAccount(longName.Source(), pptp));
    // With 63 x's before it, the first two-byte character would take bytes 64 and 65. A plain cut
    // at 64 would keep half of it, so the whole character goes and 63 bytes remain.
    EXPECT_EQ(pptp.userName.view(), std::string(63, 'x'));

    // Secrets are never taken, whatever section holds them.
    CRasEntryList secrets(longName.Source());
    // Stops the test when nothing loads, because the loop below would pass on an empty list
    // without checking anything.
    ASSERT_TRUE(secrets.Load());
    for (const RasEntry& e : secrets.Entries())
        for (const std::string* field : {&e.name, &e.user, &e.service, &e.address})
            EXPECT_EQ(field->find("TopSecret"), std::string::npos) << *field;
}

TEST(PhoneBook, UnreadableAndMalformedFilesAreSkipped) {
    Book book;
    // The profile is valid and the padding is only comment characters, so nothing but its size can
    // rule it out.
    book.Add("big.nmconnection", Pppoe("Big", "big", "") + std::string(kMaxKeyfileBytes, '#'))
        .Add("noid.nmconnection", "[connection]\ntype=pppoe\n[pppoe]\nusername=nobody\n")
        .Add("garbage.nmconnection", std::string("\0\xff[\n=\n[pppoe\nusername\n", 22))
        .Add("not-a-profile.txt", Pppoe("Txt", "txt", ""))
        .Add("ok.nmconnection", Pppoe("Good", "good\\sname", ""));
    // A directory whose name ends like a profile's must be passed over as well.
    fs::create_directory(book.dir() + "/dir.nmconnection");
    PppoeWanSettings pppoe;
    EXPECT_TRUE(ImportPppoeAccount(book.Source(), pppoe));
    // "Big" sorts before "Good", so had the oversized file been read, the user here would be
    // "big". "Txt" sorts after it and would show only in the count below.
    EXPECT_EQ(pppoe.userName.view(), "good name");  // keyfile escapes undone
    CRasEntryList list(book.Source());
    list.Load();
    EXPECT_EQ(list.Count(), 1);
}

TEST(PhoneBook, NmcliOutput) {
    // In nmcli's terse output a backslash protects a colon or backslash inside a name, so the
    // split is at the first unprotected colon. Of the five lines, ":vpn" has no name and "nocolon"
    // no type, which leaves three. The wired network is still among them: this step does not
    // filter by type.
    const auto list = ParseNmcliList(
        "Wired connection 1:802-3-ethernet\nMy\\:ISP:pppoe\nback\\\\slash:vpn\n:vpn\nnocolon\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "My:ISP");
    EXPECT_EQ(list[1].type, "pppoe");
    EXPECT_EQ(list[2].name, "back\\slash");

    RasEntry vpn;
    // The vpn.data value is itself a list of "key = value" pairs split by commas. Its gateway ends
    // up in service, and the address loses its /24.
    ParseNmcliProfile(
        "vpn.service-type:org.freedesktop.NetworkManager.l2tp\n"
        "vpn.data:gateway = 203.0.113.9, password-flags = 1, user = carol\n"
        "ipv4.addresses:10.1.2.3/24\n",
        "vpn", vpn);
    EXPECT_EQ(vpn.kind, RasKind::L2tp);
    EXPECT_EQ(vpn.user, "carol");
    EXPECT_EQ(vpn.service, "203.0.113.9");
    EXPECT_EQ(vpn.address, "10.1.2.3");
}

// The whole path through a stand-in nmcli: it answers the three kinds of call the list makes.
TEST(PhoneBook, ThroughNmcli) {
    // Serves only as a temporary folder for the script; no keyfile is added.
    Book dir;
    const std::string script = dir.dir() + "/nmcli";
    // The script compares the whole argument string, so a change to the options the list passes
    // ends in exit 10. The list prints the name as "Z\:ISP" but the detail call must ask for
    // "Z:ISP", which proves the name is unescaped between the two calls.
    std::ofstream(script)
        << "#!/bin/sh\n"
           "case \"$*\" in\n"
           "  '-t -f RUNNING general') echo running ;;\n"
           "  '-t -f NAME,TYPE connection show')\n"
           "    printf 'Wired:802-3-ethernet\\nZ\\\\:ISP:pppoe\\nA VPN:vpn\\n' ;;\n"
           "  *'connection show id Z:ISP') printf "
           "'pppoe.username:zed\\\\:1\\npppoe.service:\\n' ;;\n"
           "  *'connection show id A VPN') printf "
           "'vpn.service-type:org.freedesktop.NetworkManager.pptp\\n"
           "vpn.data:gateway = vpn.example, user = al\\nipv4.addresses:\\n' ;;\n"
           "  *) exit 10 ;;\n"
           "esac\n";
    // The new file is not executable until this call, and without it the import could not run it.
    chmod(script.c_str(), 0755);
    const PhoneBookSource source{"", script};
    const Imported r = ImportAll(source);
    EXPECT_TRUE(r.pppoe);
    EXPECT_EQ(r.pppoeWan.userName.view(), "zed:1");
    EXPECT_TRUE(r.pptp);
    EXPECT_EQ(r.pptpWan.serverName.view(), "vpn.example");
    EXPECT_EQ(r.pptpWan.ipAddress.view(), "0.0.0.0");
    EXPECT_FALSE(r.l2tp);

    // NetworkManager not running, or no nmcli at all: an empty book.
    std::ofstream(script) << "#!/bin/sh\necho stopped\n";
    // Rewriting the file keeps its mode, so the script still runs and now answers "stopped" to
    // every call.
    EXPECT_FALSE(ImportAll(source).pppoe);
    EXPECT_FALSE(ImportAll(PhoneBookSource{"", ""}).pppoe);
}
