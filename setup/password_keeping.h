#pragma once
// The router's password that the user typed and the router took, kept in the user's keyring for
// the connection monitor, which reads the router's Internet link with it. Both faces offer it.

#include <string>

namespace qarvel {

// After a login that worked with what the user typed: offer to keep it when a keyring runs and
// does not keep this password for this router already. Asks the keyring (a few seconds at most).
bool WorthOfferingToKeep(const std::string& router, const std::string& typed);

}  // namespace qarvel
