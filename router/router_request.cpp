/*
 * Sends GET requests to the router with the stored login, joining the access record's address and
 * the path into one URL.
 */
#include "router/router_request.h"

#include "router/settings.h"

namespace qarvel {

RouterAccess AccessOf(const WizardSettings& settings) {
    return {settings.routerAddress.str(), settings.routerPort, settings.loginUser.str(),
            settings.loginPassword.str()};
}

bool RouterGet(const RouterAccess& router, std::string_view path, std::string& reply,
               int timeoutSeconds) {
    // The joined URL names no port, so router.port applies.
    return HttpGetAuth(router.address + std::string(path), router.port, router.user,
                       router.password, reply, timeoutSeconds);
}

bool RouterGetDiscard(const RouterAccess& router, std::string_view path, int timeoutSeconds) {
    // Only the success result outlives the call.
    std::string scratch;
    return RouterGet(router, path, scratch, timeoutSeconds);
}

}  // namespace qarvel
