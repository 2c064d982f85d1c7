// Feeds arbitrary text to what reads a web server's answer and a web address: the status
// line, headers, a redirect's port, the URL parts (never resolved), and the factory defaults
// file. Nothing may crash, and what comes out must make sense.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "router/defaults.h"
#include "router/discovery.h"
#include "router/http_client.h"

using namespace qarvel;
using qarvel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    IsStatusOk(text, 200);
    IsStatusOk(text, 401);
    // A status is three digits, and the one IsStatusOk agrees with.
    const int status = StatusCodeOf(text);
    Require(status == -1 || (status >= 0 && status <= 999));
    if (status >= 100) Require(IsStatusOk(text, status));
    HasHeader("WWW-Authenticate", text);
    HasHeader("Location", text);
    PortFromRedirect(text, 80);
    // A redirect's host is plain: letters, digits, '-' and '.', in lower case.
    for (const char c : RedirectHost(text))
        Require((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.');

    std::string host, path;
    uint16_t port = 80;
    // The parts only: a fuzzer must never send a name to a resolver.
    if (SplitUrl(text, host, port, path)) {
        Require(!path.empty() && path.front() == '/');
        Require(host.size() <= text.size());
    }

    const RouterDefaults defaults = ParseRouterDefaults(text);
    Require(defaults.loaded);
    for (const std::string* value :
         {&defaults.loginUser, &defaults.loginPassword, &defaults.wirelessKey, &defaults.webHost})
        Require(value->size() <= text.size() && value->find('\n') == std::string::npos);
    return 0;
}
