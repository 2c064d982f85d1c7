#pragma once
// Running the system's network tools: always with an argument vector (never through a
// shell), with a time limit, and with the window system kept alive while they run.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qarvel {

// The full path of a program found in PATH or in /usr/sbin and /sbin; empty when none.
std::string FindProgram(const std::string& name);

// Runs argv[0] (a full path) and waits at most timeoutMs; the exit code, or -1 when it could
// not be started or did not end in time (then it is killed). output gets its stdout.
int RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr);

// The user a program started with sudo or pkexec runs for, and what a program started for them
// needs: their groups, and an environment of theirs (home, name, session bus).
struct DesktopUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> environment;  // "NAME=value"
};
// From SUDO_UID or PKEXEC_UID, when this program runs as root; nothing otherwise, or when the
// number names no ordinary user.
std::optional<DesktopUser> InvokingDesktopUser();

// Starts argv[0] in a session of its own and does not wait for it (a daemon such as a DHCP
// client, which must outlive the wizard). With a user, the program runs as that user, in their
// environment. False when it could not be started; started receives its process id.
bool StartDetached(const std::vector<std::string>& argv, const DesktopUser* as = nullptr,
                   pid_t* started = nullptr);

}  // namespace qarvel
