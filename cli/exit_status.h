#pragma once
// What qarvel-cli's exit status says: one value per kind of outcome, so that a script tells a
// fault the check found from a tool that failed. The man page lists them; --json names them in
// "result" with the words below.

#include <string_view>

namespace qarvel::cli {

enum class Exit : int {
    Done = 0,            // did what was asked; diagnose: every link works
    Internal = 1,        // the tool itself failed
    BadInput = 2,        // an option or a secret was refused; nothing was written to the router
    RouterNotFound = 3,  // no usable address, no way to the router, or no router answered
    LoginRefused = 4,    // the router refused the password
    StoreFailed = 5,     // the router did not take the settings or did not restart
    InternetFailed = 6,  // the WAN test failed, or diagnose found a link beyond the router broken
    NotPermitted = 7,    // the system does not let the tool use the network as it needs
    Busy = 8,            // another setup of the same router is running
    WebFailed = 9,       // the router was found but its web interface does not work
    // Stopped by a signal, as a shell reports it (128 + the signal's number).
    HangUp = 129,
    Interrupted = 130,
    Terminated = 143,
};

// "done", "bad-input", ... as --json tells it.
std::string_view ResultName(Exit exit);

}  // namespace qarvel::cli
