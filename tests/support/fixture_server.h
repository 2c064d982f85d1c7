#pragma once
// A one-connection TCP server on a loopback port of its own, for the client's failure
// paths: it records the request and answers as the test scripts it.

#include <atomic>
#include <string>
#include <thread>

namespace qarvel::test {

class FixtureServer {
  public:
    // Trickle: the reply a byte at a time, 200 ms apart, and the connection held.
    enum class Mode { ReplyAndClose, ReplyKeepOpen, Silent, Trickle };

    FixtureServer(std::string reply, Mode mode);
    ~FixtureServer();

    int port() const { return m_port; }
    // The bytes the client sent, once its request head is complete (or the connection ended).
    std::string Request();

  private:
    void Serve();

    std::string m_reply;
    Mode m_mode;
    int m_listener = -1;
    int m_port = 0;
    std::string m_request;
    std::atomic<bool> m_haveRequest{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace qarvel::test
