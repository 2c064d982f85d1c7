#pragma once
// The router's two commands after its settings are written: the status command, and the
// restart that makes the written WAN and wireless settings take effect.

#include "router/router_request.h"

namespace qarvel {

bool SendStatusCommand(const RouterAccess& router);
bool RebootRouter(const RouterAccess& router);

}  // namespace qarvel
