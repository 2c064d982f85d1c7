#pragma once
// Starts the simulated router for a test and stops it again; the ports it bound and its
// request log are there to read.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace qarvel {
struct RouterAccess;
struct WizardSettings;
}

namespace qarvel::test {

class SimProcess {
  public:
    // args: further command-line arguments ("--set", "router.login=cgi", ...).
    explicit SimProcess(std::vector<std::string> args = {}, bool loopback = true);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ok() const { return m_process && m_process->Started() && m_httpPort > 0; }
    int httpPort() const { return m_httpPort; }
    int webPort() const { return m_webPort; }
    std::string url(const std::string& path = "") const;  // "127.0.0.1" + path
    std::vector<std::string> LogLines() const;
    const std::string& LogPath() const { return m_log; }
    // The targets of the HTTP requests in the log, in order ("/cgi-bin/prim?...").
    std::vector<std::string> RequestTargets() const;
    void Stop();

  private:
    std::unique_ptr<ChildProcess> m_process;
    int m_httpPort = 0;
    int m_webPort = 0;
    std::string m_dir;
    std::string m_log;
};

// The targets of the HTTP requests in a simulator's log lines, in order.
std::vector<std::string> RequestTargetsOf(const std::vector<std::string>& logLines);

// Folder of the running test binary (the programs are built beside it).
std::string BinaryDirectory();

// The simulated router's effective settings ("wan.type", "wireless.ssid", ...), from its state
// report, asked with access's login; empty when it did not answer.
std::map<std::string, std::string> SimState(const RouterAccess& access);

// A fresh settings record whose router is sim, on loopback.
WizardSettings SettingsPointedAt(const SimProcess& sim);

}  // namespace qarvel::test
