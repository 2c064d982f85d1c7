#pragma once
#include <string>

namespace qarvel {

// The folder that holds the running program file, without a trailing slash; files the
// program ships with (language modules, defaults) lie there.
std::string ProgramDirectory();

}  // namespace qarvel
