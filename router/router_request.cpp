#include "router/router_request.h"

#include "router/settings.h"

namespace qarvel {

bool RouterGet(std::string_view path, std::string& reply, int timeoutSeconds) {
    return HttpGetAuth(g_settings.routerAddress.str() + std::string(path), g_settings.routerPort,
                       g_settings.loginUser.view(), g_settings.loginPassword.view(), reply,
                       timeoutSeconds);
}

bool RouterGetDiscard(std::string_view path, int timeoutSeconds) {
    std::string scratch;
    return RouterGet(path, scratch, timeoutSeconds);
}

}  // namespace qarvel
