#pragma once
// One setup of a router at a time, for every program and every user of this PC: a kernel lock
// (flock) on a file named after the router's address in the system's lock folder, taken before
// the first write and held until the read-back ends. The kernel frees it when its holder ends,
// crashed or not, so no stale lock outlives a run.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qarvel {

enum SetupLockText : uint32_t {
    kSetupBusy = 910045,        // %1 program, %2 process id, %3 user
    kLockUnavailable = 910048,  // %1 the system's words
    kLockNotOurs = 910146,      // %1 the path, %2 its owner
};

// Who holds the lock: a program's name (made safe to show), its process id and its user's
// name (empty and 0 when they cannot be told).
struct LockHolder {
    std::string program;
    pid_t pid = 0;
    std::string user;
};

class SetupLock {
  public:
    // NotOurs: something else lies at the lock's path (a link, a pipe, a file its user keeps
    // to itself); why then names the path and its owner, for an administrator to remove.
    enum class Result { Taken, Busy, Unavailable, NotOurs };

    SetupLock() = default;
    ~SetupLock();
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

    // Takes the lock for the router at routerAddress without waiting or blocking, whatever
    // lies at its path. Busy fills holder; Unavailable (the folder or the file cannot be used)
    // fills why with the system's words; NotOurs fills path and owner.
    Result Take(const std::string& routerAddress, LockHolder& holder, std::string& why);
    // After NotOurs: the path and its owner's user name (or number).
    const std::string& BlockedPath() const { return m_blockedPath; }
    const std::string& BlockedOwner() const { return m_blockedOwner; }
    void Release();
    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
    std::string m_blockedPath, m_blockedOwner;
};

// The system's lock folder ("/run/lock"; QARVEL_LOCK_DIR for a test network of its own).
std::string SetupLockFolder();

// The process that holds an flock on the file (device major, minor, inode) in /proc/locks'
// text; 0 when none is listed.
pid_t FindFlockHolder(std::string_view procLocks, unsigned major, unsigned minor, ino_t inode);

// The user's login name, or its number where the system has no name for it.
std::string UserName(uid_t uid);

}  // namespace qarvel
