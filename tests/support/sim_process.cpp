#include "tests/support/sim_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/program_path.h"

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

    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[256];
    while (in && std::fgets(line, sizeof(line), in)) {
        std::sscanf(line, "http-port %d", &m_httpPort);
        std::sscanf(line, "web-port %d", &m_webPort);
        if (std::string(line).rfind("ready", 0) == 0) break;
    }
    if (in) std::fclose(in);
}

SimProcess::~SimProcess() {
    Stop();
    std::remove(m_log.c_str());
    rmdir(m_dir.c_str());
}

void SimProcess::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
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
        if (kind == "HTTP") targets.push_back(portAndTarget.substr(portAndTarget.find(' ') + 1));
    }
    return targets;
}

}  // namespace qarvel::test
