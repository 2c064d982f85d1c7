/*
 * Triggers two router actions with GET requests to fixed CGI paths; the reply's body is discarded.
 */
#include "router/router_commands.h"

namespace qarvel {

bool SendStatusCommand(const RouterAccess& router) {
    return RouterGetDiscard(router, "/cgi-bin/want?rc=&rf=&UB=0001&rd=status");
}

bool RebootRouter(const RouterAccess& router) {
    return RouterGetDiscard(router, "/cgi-bin/rebo?");
}

}  // namespace qarvel
