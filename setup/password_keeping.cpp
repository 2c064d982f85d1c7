/*
 * Compares the password just typed with the keyring's copy to decide on an offer.
 */
#include "setup/password_keeping.h"

#include "platform/keyring.h"

namespace qarvel {

bool WorthOfferingToKeep(const std::string& router, const std::string& typed) {
    if (router.empty() || typed.empty()) return false;
    std::string kept;
    switch (LookUpRouterPassword(router, kept)) {
        case KeyringResult::NoService: return false;  // nowhere to keep it
        case KeyringResult::NotFound: return true;
        case KeyringResult::Ok: break;
    }
    // An older kept password differs from the typed one, so it still returns true.
    return kept != typed;
}

}  // namespace qarvel
