#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qarvel {

namespace {

// A folder of this user's that nobody else may write to: another user must not hold our locks
// or receive the requests meant for us.
bool IsPrivate(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder, made when it is missing, when it is private to this user; a link, or a folder
// another user planted there, is not.
bool UsablePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder);
}

}  // namespace

bool IsPrivateFolder(const std::string& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && IsPrivate(st);
}

std::string UserRuntimeDirectory() {
    struct stat st {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && stat(runtime, &st) == 0 && IsPrivate(st)) return runtime;

    // Without it: one under /tmp; when another user took that name first, one in this
    // user's home, which nobody else can plant.
    const std::string uid = std::to_string(getuid());
    if (const std::string tmp = "/tmp/qarvel-" + uid; UsablePrivateFolder(tmp)) return tmp;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    const std::string cache = std::string(home) + "/.cache";
    if (!UsablePrivateFolder(cache + "/qarvel-" + uid)) {
        mkdir(cache.c_str(), 0700);
        if (!UsablePrivateFolder(cache + "/qarvel-" + uid)) return {};
    }
    return cache + "/qarvel-" + uid;
}

std::string NamedLock::PathFor(const std::string& name) {
    const std::string folder = UserRuntimeDirectory();
    if (folder.empty()) return {};
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            file += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "_%02X", c);
            file += hex;
        }
    }
    return folder + "/" + file + ".lock";
}

NamedLock::Result NamedLock::Acquire(const std::string& name) {
    Release();
    const std::string path = PathFor(name);
    if (path.empty()) return Result::Failed;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void NamedLock::Release() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

NamedLock::~NamedLock() {
    Release();
}

}  // namespace qarvel
