#pragma once
// A GET to the router: its address and port, with the stored login. Readers and writers all
// talk to the router through these, with the access they are handed.

#include <cstdint>
#include <string>
#include <string_view>

#include "router/http_client.h"

namespace qarvel {

struct WizardSettings;

// Where the router is and how to log in to it.
struct RouterAccess {
    std::string address;  // dotted quad
    uint16_t port = 80;
    std::string user;
    std::string password;
};

RouterAccess AccessOf(const WizardSettings& settings);

// path starts with "/"; reply receives what came back. True for status 200.
bool RouterGet(const RouterAccess& router, std::string_view path, std::string& reply,
               int timeoutSeconds = kHttpTimeoutSeconds);
bool RouterGetDiscard(const RouterAccess& router, std::string_view path,
                      int timeoutSeconds = kHttpTimeoutSeconds);

}  // namespace qarvel
