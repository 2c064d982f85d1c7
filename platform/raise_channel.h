#pragma once
// The channel a second start uses to ask the running copy to raise its window: a Unix stream
// socket in the user's runtime folder, readable by this user only. The running copy watches
// Fd() in its event loop and calls TakeRequests() when it turns readable. A request is one
// line, "raise" or "raise TOKEN": the activation token the launcher gave the second start
// (XDG_ACTIVATION_TOKEN), which a Wayland compositor wants before it lets a window come to
// the front.

#include <string>
#include <string_view>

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
    // Accepts every waiting request, waiting at most a moment for each one's line; how many
    // there were. token gets the last request's activation token, or stays empty.
    int TakeRequests(std::string* token = nullptr);
    // Closes the socket and removes its file.
    void Close();

    // Connects to path and sends the request, with token where it is one; false when nobody
    // listens there.
    static bool Ask(const std::string& path, std::string_view token = {});
    // 1 to 255 printable ASCII characters without spaces, as launchers and compositors make
    // them; anything else is not passed on.
    static bool IsActivationToken(std::string_view token);
    // The token of a request's line (without its newline); empty for none or a bad one.
    static std::string TokenOfRequest(std::string_view line);

  private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace qarvel
