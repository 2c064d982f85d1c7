/*
 * Cuts the file name off the link target of /proc/self/exe: /opt/q/wizard gives /opt/q.
 */
#include "platform/program_path.h"

#include <unistd.h>

#include <climits>

namespace qarvel {

std::string ProgramDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating null, so the string takes its length from n.
    std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".")
                                                    : exe.substr(0, slash);
}

}  // namespace qarvel
