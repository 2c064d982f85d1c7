// Feeds arbitrary text to the phone book's parsers: a keyfile, nmcli's terse list and one
// profile's terse fields. Nothing may crash, every kind must be a known one, and a secret
// planted in the input must never come out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "pcnet/ras_entry_list.h"

using namespace qarvel;
using qarvel::fuzz::Require;

namespace {

void RequireSane(const RasEntry& entry) {
    Require(entry.kind == RasKind::None || entry.kind == RasKind::Pppoe ||
            entry.kind == RasKind::Pptp || entry.kind == RasKind::L2tp ||
            entry.kind == RasKind::MobileBroadband);
    // Only an account the router takes carries fields.
    if (entry.kind == RasKind::None || entry.kind == RasKind::MobileBroadband)
        Require(entry.user.empty() && entry.service.empty() && entry.address.empty());
    for (const std::string* field : {&entry.user, &entry.service, &entry.address})
        Require(field->size() <= kMaxLineBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    RasEntry entry;
    if (ParseKeyfile(text, entry)) Require(!entry.name.empty());
    RequireSane(entry);

    // The same text with a password behind it, in every place a secret may stand.
    const std::string withSecret =
        std::string(text) +
        "\npassword=QvSecret9\npsk=QvSecret9\n[vpn-secrets]\npassword=QvSecret9\n";
    RasEntry secret;
    ParseKeyfile(withSecret, secret);
    if (text.find("QvSecret9") == std::string_view::npos)
        for (const std::string* field : {&secret.user, &secret.service, &secret.address})
            Require(field->find("QvSecret9") == std::string::npos);

    for (const NmProfile& profile : ParseNmcliList(text)) Require(!profile.name.empty());

    for (const char* type : {"pppoe", "vpn", "gsm", "802-3-ethernet"}) {
        RasEntry nm;
        ParseNmcliProfile(text, type, nm);
        RequireSane(nm);
    }
    return 0;
}
