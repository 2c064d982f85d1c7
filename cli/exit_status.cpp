/*
 * Turns an exit status into the word that JsonDocument writes as "result" unless the outcome
 * brings its own. The three signal values share "interrupted", so only exit_code tells them apart;
 * a number outside the enum gives "internal-fault".
 */
#include "cli/exit_status.h"

namespace qarvel::cli {

std::string_view ResultName(Exit exit) {
    switch (exit) {
        case Exit::Done: return "done";
        case Exit::Internal: return "internal-fault";
        case Exit::BadInput: return "bad-input";
        case Exit::RouterNotFound: return "router-not-found";
        case Exit::LoginRefused: return "login-refused";
        case Exit::StoreFailed: return "store-failed";
        case Exit::InternetFailed: return "internet-failed";
        case Exit::NotPermitted: return "not-permitted";
        case Exit::Busy: return "busy";
        case Exit::WebFailed: return "web-interface-failed";
        case Exit::HangUp:
        case Exit::Interrupted:
        case Exit::Terminated: return "interrupted";
    }
    return "internal-fault";
}

}  // namespace qarvel::cli
