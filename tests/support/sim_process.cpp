/*
 * Runs the simulated router as a child process and turns its output, log and state report into
 * values a test can compare. The constructor returns once the program has said it is ready or has
 * ended, so a test checks ok() before it uses the ports. SettingsPointedAt then aims the client
 * code at that port, and the log tells which requests arrived.
 */
#include "tests/support/sim_process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/program_path.h"
#include "router/router_request.h"
#include "router/settings.h"

namespace qarvel::test {

std::string BinaryDirectory() {
    return ProgramDirectory();
}

SimProcess::SimProcess(std::vector<std::string> args, bool loopback) {
    char dirTemplate[] = "/tmp/qarvel-sim-XXXXXX";
    m_dir = mkdtemp(dirTemplate);
    m_log = m_dir + "/requests.log";
    std::vector<std::string> argv = {BinaryDirectory() + "/qarvel-router-sim", "--log", m_log};
    if (loopback) {
        for (const char* a :
             {"--http-port", "0", "--set", "router.lan_address=127.0.0.1", "--no-udp"})
            argv.push_back(a);
    }
    argv.insert(argv.end(), args.begin(), args.end());

    // It tells its ports, then "ready".
    m_process = std::make_unique<ChildProcess>(
        ChildSpec{.argv = argv, .out = ChildSpec::Sink::Pipe});
    // If the program ends early, the read ends too and the ports stay 0, which makes ok() false. A
    // line "http-port 40123" sets only m_httpPort, as the other pattern does not match it.
    std::istringstream told(m_process->Read("ready"));
    for (std::string line; std::getline(told, line);) {
        std::sscanf(line.c_str(), "http-port %d", &m_httpPort);
        std::sscanf(line.c_str(), "web-port %d", &m_webPort);
    }
}

SimProcess::~SimProcess() {
    // The program stops before its log is removed, and the log goes before the folder because
    // rmdir takes only an empty one.
    Stop();
    std::remove(m_log.c_str());
    rmdir(m_dir.c_str());
}

// The log file stays until the object is destroyed, so it can still be read after this.
void SimProcess::Stop() {
    if (m_process) m_process->Terminate();
}

std::string SimProcess::url(const std::string& path) const {
    return "127.0.0.1" + path;
}

std::vector<std::string> SimProcess::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> SimProcess::RequestTargets() const {
    return RequestTargetsOf(LogLines());
}

std::vector<std::string> RequestTargetsOf(const std::vector<std::string>& logLines) {
    std::vector<std::string> targets;
    for (const auto& l : logLines) {
        std::istringstream fields(l);
        std::string kind, client, portAndTarget;
        std::getline(fields, kind, '\t');
        std::getline(fields, client, '\t');
        std::getline(fields, portAndTarget, '\t');
        // A third field "80 /index.htm" gives "/index.htm". Without a space, find returns npos,
        // adding 1 wraps to 0, and the whole field is kept.
        if (kind == "HTTP") targets.push_back(portAndTarget.substr(portAndTarget.find(' ') + 1));
    }
    return targets;
}

WizardSettings SettingsPointedAt(const SimProcess& sim) {
    WizardSettings settings;
    ResetSettings(settings);
    settings.routerAddress = "127.0.0.1";
    settings.routerPort = static_cast<uint16_t>(sim.httpPort());
    return settings;
}

std::map<std::string, std::string> SimState(const RouterAccess& access) {
    std::string reply;
    std::map<std::string, std::string> state;
    if (!RouterGet(access, "/simstate.txt", reply)) return state;
    const auto body = reply.find("\r\n\r\n");
    // A reply without the blank line that ends the HTTP head yields an empty map. Lines are split
    // at their first equals sign, so a value may contain others.
    std::istringstream lines(body == std::string::npos ? std::string() : reply.substr(body + 4));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

}  // namespace qarvel::test
