/*
 * Narrows the process's capabilities through libcap-ng, first to the network ones it already
 * holds, later to none. Both functions edit the library's state for the process and then apply it
 * to the kernel.
 */
#include "netprobe/capabilities.h"

#include <cap-ng.h>
#include <sys/prctl.h>

namespace qarvel {
namespace {

constexpr unsigned kNetworkCapabilities[] = {CAP_NET_BIND_SERVICE, CAP_NET_RAW};

}  // namespace

bool KeepOnlyNetworkCapabilities() {
    if (capng_get_caps_process() != 0) return false;
    bool held[2] = {};
    for (int i = 0; i < 2; ++i)
        held[i] = capng_have_capability(CAPNG_PERMITTED, kNetworkCapabilities[i]) != 0;
    // Has to follow the reads above, which take held from the state cleared here. Only what was
    // permitted before is added back, since a process cannot extend its own permitted set.
    capng_clear(CAPNG_SELECT_CAPS);
    for (int i = 0; i < 2; ++i)
        if (held[i] &&
            capng_update(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED),
                         kNetworkCapabilities[i]) != 0)
            return false;
    return capng_apply(CAPNG_SELECT_CAPS) == 0;
}

bool DropAllCapabilities() {
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    capng_clear(CAPNG_SELECT_CAPS);
    if (capng_apply(CAPNG_SELECT_CAPS) != 0) return false;
    // Read back from the kernel rather than trusting the library's copy.
    return capng_get_caps_process() == 0 &&
           capng_have_capabilities(CAPNG_SELECT_CAPS) == CAPNG_NONE;
}

}  // namespace qarvel
