#pragma once
// The router's password in the user's keyring: the Secret Service of the desktop (GNOME Keyring,
// KWallet), through libsecret, filed under the router's address. Every call ends within a few
// seconds: a keyring that does not answer (locked behind a prompt nobody sees) counts as none.

#include <string>

namespace qarvel {

enum class KeyringResult {
    Ok,
    NotFound,   // the keyring answered: it holds no password for this router
    NoService,  // no keyring runs (no session bus, no Secret Service), or it did not answer
};

// why (for NoService) in the system's words.
KeyringResult LookUpRouterPassword(const std::string& router, std::string& password, std::string* why = nullptr);
KeyringResult StoreRouterPassword(const std::string& router, const std::string& password,
                                  std::string* why = nullptr);
KeyringResult ForgetRouterPassword(const std::string& router, std::string* why = nullptr);

}  // namespace qarvel
