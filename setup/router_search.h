#pragma once
// The one search for the router that the guided path and the advanced mode share: the
// system's permission to use the network, the discovery broadcast, and the web port.

#include <cstdint>
#include <functional>

#include "router/discovery.h"

namespace qarvel {

struct WizardSettings;

struct RouterSearchHooks {
    // Whether the system lets the program bind the DHCP client port and ping; none: it does.
    std::function<bool()> mayUseNetwork;
    // The discovery exchange (the PC side's network helper sends it).
    RouterSearch discover;
    // The port the web port probe asks first.
    uint16_t webPort = kRouterWebPort;
};

// The PC's own: the helper's permission check and discovery.
RouterSearchHooks PcRouterSearch();

enum class RouterSearchResult { Found, NotPermitted, NotFound };

// Into the settings' router fields (address bytes, text, web port), out of the adapter that
// settings.pcAdapterName names. A program the system does not let near the network would only
// report a missing router, so it says that instead and searches nothing. searching, when
// given, is told once the search begins.
RouterSearchResult SearchRouter(WizardSettings& settings, const RouterSearchHooks& hooks,
                                const std::function<void()>& searching = {});

}  // namespace qarvel
