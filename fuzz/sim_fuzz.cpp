// Feeds arbitrary bytes to the simulated router's parsers: an HTTP request head, a CGI query
// checked against the router's forms (directly too, since a request head reaches them only
// after a login), and a datagram on its DHCP port. Nothing may crash, whatever a client sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/cgi_forms.h"
#include "sim/dhcp_server.h"
#include "sim/router_model.h"
#include "sim/sim_config.h"

using namespace qarvel::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static SimConfig config = [] {
        SimConfig c;
        std::string error;
        c.Set("router.login=cgi", error);
        return c;
    }();
    RouterModel model(config);
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    model.Handle(request, "192.168.123.100", false);
    model.Handle(request, "192.168.123.100", true);
    model.CompleteReboot();
    CheckCgiRequest("/cgi-bin/prim", request, Df00Box::Checked);
    CheckCgiRequest("/cgi-bin/wlap", request, Df00Box::Absent);

    DhcpServer dhcp(config);
    std::string kind;
    dhcp.Handle(data, size, kind);
    return 0;
}
