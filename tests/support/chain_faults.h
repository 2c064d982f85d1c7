#pragma once
// The faults of the chain PC → router → Internet as the lab plays them, and what the diagnosis
// must say of each: the rows both faces check (qarvel-cli diagnose and the advanced page).

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "setup/diagnosis.h"

namespace qarvel::test {

struct ChainFault {
    const char* scenario;
    const char* breaksAt;  // the link's name; null: every link works
    int exit;              // qarvel-cli diagnose's exit status
    Cause cause;
    // The cause's and the fix's %1, %2, ... as this lab makes them.
    std::vector<std::string> arguments;
};

std::span<const ChainFault> ChainFaults();

// A text of the loaded language module with %1, %2, ... replaced by the arguments.
std::string Worded(uint32_t text, const std::vector<std::string>& arguments);

inline void PrintTo(const ChainFault& fault, std::ostream* out) {
    *out << fault.scenario;
}

}  // namespace qarvel::test
