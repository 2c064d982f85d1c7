#pragma once
// Why a step with the router failed, in words: the line under a status that says more than
// "not found" or "login refused", and the command line's fixed name for it.

#include <cstdint>
#include <string>
#include <string_view>

#include "router/discovery.h"

namespace qarvel {

// The fixed English name ("web-port-refused", ...); empty for None.
std::string_view RouterFailureName(RouterFailure failure);
// The line that says it (0 for None, and for a refused password, which the refusal says
// already), and what stands for its %1 (the port or the status).
uint32_t RouterProblemText(const RouterProblem& problem);
std::string RouterProblemArgument(const RouterProblem& problem);

}  // namespace qarvel
