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
    kSetupBusy = 910045,        // %1 program, %2 process id
    kLockUnavailable = 910048,  // %1 the system's words
};

// Who holds the lock: a program's name and its process id (0 when it cannot be told).
struct LockHolder {
    std::string program;
    pid_t pid = 0;
};

class SetupLock {
  public:
    enum class Result { Taken, Busy, Unavailable };

    SetupLock() = default;
    ~SetupLock();
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

    // Takes the lock for the router at routerAddress without waiting. Busy fills holder;
    // Unavailable (the folder or the file cannot be used) fills why with the system's words.
    Result Take(const std::string& routerAddress, LockHolder& holder, std::string& why);
    void Release();
    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

// The system's lock folder ("/run/lock"; QARVEL_LOCK_DIR for a test network of its own).
std::string SetupLockFolder();

// The process that holds an flock on the file (device major, minor, inode) in /proc/locks'
// text; 0 when none is listed.
pid_t FindFlockHolder(std::string_view procLocks, unsigned major, unsigned minor, ino_t inode);

}  // namespace qarvel
