#pragma once
// Running the system's network tools: always with an argument vector (never through a
// shell), with a time limit, and with the window system kept alive while they run.

#include <string>
#include <vector>

namespace qarvel {

// The full path of a program found in PATH or in /usr/sbin and /sbin; empty when none.
std::string FindProgram(const std::string& name);

// Runs argv[0] (a full path) and waits at most timeoutMs; the exit code, or -1 when it could
// not be started or did not end in time (then it is killed). output gets its stdout.
int RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr);

// Starts argv[0] in a session of its own and does not wait for it (a daemon such as a DHCP
// client, which must outlive the wizard). False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace qarvel
