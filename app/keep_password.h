#pragma once
// The question after a login that worked with the password the user typed: keep it in the
// user's keyring, so that the connection monitor can read the router's Internet link.

#include <string>

namespace qarvel {

// Asks only when a keyring runs and does not keep this password already; says so when keeping
// it failed.
void OfferToKeepRouterPassword(const std::string& router, const std::string& typed);

}  // namespace qarvel
