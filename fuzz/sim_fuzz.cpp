// Feeds arbitrary bytes to the simulated router's two parsers: an HTTP request head and a
// datagram on its DHCP port. Nothing may crash, whatever a client sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

    DhcpServer dhcp(config);
    std::string kind;
    dhcp.Handle(data, size, kind);
    return 0;
}
