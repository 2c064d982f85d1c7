// Feeds arbitrary bytes to what makes outside text safe to show and to write in a document:
// the text-safety function, a router's text in each code page the program decodes from, and
// the answer of the UPnP look, and a period as history takes it. Whatever the bytes, what comes out is valid UTF-8 without a
// control character, and a document holding it can always be written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_require.h"
#include "pcnet/upnp_gateway.h"
#include "router/outside_text.h"
#include "setup/history_store.h"

using namespace qarvel;
using qarvel::fuzz::Require;

namespace {

void RequireSafe(const std::string& text, bool lineBreaks) {
    Require(IsUtf8(text));
    for (unsigned char c : text)
        Require(c >= 0x20 ? c != 0x7F : lineBreaks && (c == '\n' || c == '\t'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RequireSafe(SafeText(bytes), false);
    RequireSafe(SafeText(bytes, true), true);
    // Made safe twice is made safe once.
    Require(SafeText(SafeText(bytes)) == SafeText(bytes));
    for (const char* encoding : {"CP950", "WINDOWS-1252", "NO-SUCH-CODEPAGE"})
        RequireSafe(DecodeRouterText(bytes, encoding), false);
    // Valid UTF-8 from a router is shown as it is, controls aside.
    if (IsUtf8(bytes)) Require(DecodeRouterText(bytes, "CP950") == SafeText(bytes));

    UpnpGatewayReading reading;
    int waited = 0;
    if (ParseUpnpAnswer(bytes, reading, waited)) {
        Require(waited >= 0 && waited <= 99999);
        for (unsigned char c : reading.status) Require(c >= 0x20 && c < 0x7F);
        Require(reading.externalAddress.size() <= 15);
    }
    // A period from the command line: none, or a length that fits.
    if (const std::optional<int64_t> span = ParseSpan(bytes)) Require(*span >= 0 && *span < (int64_t{1} << 50));
    return 0;
}
