#include "setup/setup_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "router/outside_text.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// /proc/locks is a few lines per lock; more than this is not read.
constexpr std::size_t kMaxLocksText = 1 << 20;

std::string ReadSmallFile(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    while (file && text.size() < limit) {
        file.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    }
    return text.substr(0, limit);
}

LockHolder HolderOf(int fd) {
    LockHolder holder;
    struct stat file {};
    if (fstat(fd, &file) != 0) return holder;
    holder.pid = FindFlockHolder(ReadSmallFile("/proc/locks", kMaxLocksText), major(file.st_dev),
                                 minor(file.st_dev), file.st_ino);
    if (holder.pid > 0) {
        const std::string process = "/proc/" + std::to_string(holder.pid);
        // Any process may name itself anything: what it says is shown, never obeyed.
        holder.program = SafeText(ReadSmallFile(process + "/comm", 64));
        while (!holder.program.empty() && holder.program.back() == ' ') holder.program.pop_back();
        struct stat owner {};
        if (stat(process.c_str(), &owner) == 0) holder.user = UserName(owner.st_uid);
    }
    return holder;
}

// Opens the lock file without following a link planted in its place, without creating it
// over a file another user owns (which a sticky, world-writable folder would refuse), and
// without waiting for a writer should a pipe lie there.
int OpenLockFile(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int tries = 0; tries < 3; ++tries) {
        int fd = open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            fchmod(fd, 0644);  // whatever the umask: everybody may open it to lock it
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

std::string SetupLockFolder() {
    const char* folder = secure_getenv("QARVEL_LOCK_DIR");
    return folder && *folder ? folder : "/run/lock";
}

pid_t FindFlockHolder(std::string_view procLocks, unsigned major, unsigned minor, ino_t inode) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line starts with "->".
    std::istringstream lines{std::string(procLocks)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string id, kind, mode, access, pid, file;
        if (!(words >> id) || id == "->") continue;
        if (!(words >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
        unsigned fileMajor = 0, fileMinor = 0;
        unsigned long long fileInode = 0;
        char end = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu%c", &fileMajor, &fileMinor, &fileInode, &end) != 3)
            continue;
        if (fileMajor != major || fileMinor != minor || fileInode != inode) continue;
        char* rest = nullptr;
        const long number = std::strtol(pid.c_str(), &rest, 10);
        if (rest && *rest == '\0' && number > 0 && number < (1L << 22)) return static_cast<pid_t>(number);
    }
    return 0;
}

std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return SafeText(found->pw_name);
    return std::to_string(uid);
}

SetupLock::~SetupLock() {
    Release();
}

SetupLock::Result SetupLock::Take(const std::string& routerAddress, LockHolder& holder,
                                  std::string& why) {
    Release();
    // The address names the file: a dotted quad only, never a path of its own.
    if (!IsIpv4(routerAddress)) {
        why = std::strerror(EINVAL);
        return Result::Unavailable;
    }
    const std::string path = SetupLockFolder() + "/qarvel-" + routerAddress + ".lock";
    m_blockedPath.clear();
    m_blockedOwner.clear();
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        const int error = errno;
        // A link, a socket, or a file its owner keeps to itself lies where the lock should.
        struct stat there {};
        if (lstat(path.c_str(), &there) == 0 &&
            (error == ELOOP || error == ENXIO || error == EACCES || error == EPERM)) {
            m_blockedPath = path;
            m_blockedOwner = UserName(there.st_uid);
            why = path;
            return Result::NotOurs;
        }
        why = path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        close(fd);
        m_blockedPath = path;
        m_blockedOwner = UserName(file.st_uid);
        why = path;
        return Result::NotOurs;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) holder = HolderOf(fd);
        close(fd);
        if (error == EWOULDBLOCK) return Result::Busy;
        why = path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    m_fd = fd;
    return Result::Taken;
}

void SetupLock::Release() {
    if (m_fd < 0) return;
    close(m_fd);  // the kernel lets go of the lock with the last descriptor
    m_fd = -1;
}

}  // namespace qarvel
