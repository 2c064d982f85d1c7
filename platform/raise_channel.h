#pragma once
// The channel a second start uses to ask the running copy to raise its window: a Unix stream
// socket in the user's runtime folder, readable by this user only. The running copy watches
// Fd() in its event loop and calls TakeRequests() when it turns readable.

#include <string>

namespace qarvel {

class RaiseChannel {
  public:
    RaiseChannel() = default;
    ~RaiseChannel();
    RaiseChannel(const RaiseChannel&) = delete;
    RaiseChannel& operator=(const RaiseChannel&) = delete;

    // Listens at path; a file left there is replaced (the caller holds the single-copy lock,
    // so it can only be a dead copy's). False when the socket cannot be made.
    bool Listen(const std::string& path);
    int Fd() const { return m_fd; }
    // Accepts every waiting request without blocking; how many there were.
    int TakeRequests();
    // Closes the socket and removes its file.
    void Close();

    // Connects to path and sends the request; false when nobody listens there.
    static bool Ask(const std::string& path);

  private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace qarvel
