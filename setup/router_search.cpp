/*
 * Runs one router search through replaceable hooks: permission first, then the caller's notice,
 * then discovery and the web port. The outcome lands in the settings, whose adapter name must be
 * filled in beforehand.
 */
#include "setup/router_search.h"

#include <string>

#include "pcnet/net_probe.h"
#include "pcnet/privileges.h"
#include "router/settings.h"

namespace qarvel {

RouterSearchHooks PcRouterSearch() {
    // webPort is not set here, so it keeps its default, kRouterWebPort.
    return {.mayUseNetwork = MayUseNetworkAsNeeded,
            .discover = [](uint8_t address[4], const std::string& adapter) {
                return DiscoverRouter(address, adapter);
            }};
}

RouterSearchResult SearchRouter(WizardSettings& settings, const RouterSearchHooks& hooks,
                                const std::function<void()>& searching) {
    if (hooks.mayUseNetwork && !hooks.mayUseNetwork()) return RouterSearchResult::NotPermitted;
    if (searching) searching();
    std::string address;
    const bool found = FindRouter(hooks.discover, settings.routerAddressBytes, address,
                                  settings.routerPort, settings.pcAdapterName.str(), hooks.webPort);
    // Assigned after a failed search too, so the earlier address text never survives.
    settings.routerAddress = address;
    return found ? RouterSearchResult::Found : RouterSearchResult::NotFound;
}

}  // namespace qarvel
