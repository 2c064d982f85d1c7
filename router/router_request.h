#pragma once
// A GET to the router the settings record names: its address and port, with the stored
// login. Readers and writers all talk to the router through these.

#include <string>
#include <string_view>

#include "router/http_client.h"

namespace qarvel {

// path starts with "/"; reply receives what came back. True for status 200.
bool RouterGet(std::string_view path, std::string& reply, int timeoutSeconds = kHttpTimeoutSeconds);
bool RouterGetDiscard(std::string_view path, int timeoutSeconds = kHttpTimeoutSeconds);

}  // namespace qarvel
