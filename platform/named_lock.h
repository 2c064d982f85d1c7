#pragma once
// A per-user named lock between processes: a flock on a file in the user's runtime folder.
// The system drops it when the holder dies, so a crashed wizard never blocks the next one.

#include <string>

namespace qarvel {

// $XDG_RUNTIME_DIR when it is a folder of this user's that no one else may write to, else
// /tmp/qarvel-<uid>, else ~/.cache/qarvel-<uid> (each created 0700, and only used when it is a
// real folder of this user's that no one else may write to). Empty when none can be had.
std::string UserRuntimeDirectory();

// A real folder (not a link) of this user's that no one else may write to.
bool IsPrivateFolder(const std::string& folder);

class NamedLock {
  public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    Result Acquire(const std::string& name);
    void Release();
    bool held() const { return m_fd >= 0; }

    // The file that stands for name: letters and digits kept, every other byte as _XX.
    static std::string PathFor(const std::string& name);

  private:
    int m_fd = -1;
};

}  // namespace qarvel
