// qarvel-router-sim: plays the router for tests and the demo. See sim/README.md.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/dhcp_server.h"
#include "sim/router_model.h"
#include "sim/sim_config.h"

using namespace qarvel::sim;

namespace {

// The handlers do no more than set a flag of a type that a signal handler may write; Run acts on
// it between two passes.
volatile std::sig_atomic_t g_reload = 0;
void OnReload(int) { g_reload = 1; }
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// The path without its query: "/cgi-bin/wlap?CS=0" gives "/cgi-bin/wlap", and a target without "?"
// comes back whole.
std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

// Milliseconds on the steady clock, so a change of the system time moves no deadline.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr std::size_t kMaxRequestHead = 16384;
// Two minutes from accepting a connection to closing it. Tick applies it to every connection, also
// to one whose request never became complete.
constexpr int64_t kSilentHoldMs = 120000;

// A connection goes from reading to answered, when the reply is known and due at replyAt, then to
// writing and to done. Tick starts the writing and is what removes single connections; CloseAll
// drops them together at a reboot.
struct Connection {
    int fd = -1;
    std::string client;
    int localPort = 0;
    bool redirectOnly = false;
    std::string in;
    bool answered = false;
    HttpReply reply;
    int64_t replyAt = 0;
    int64_t openedAt = 0;
    std::size_t sent = 0;
    bool writing = false;
    bool done = false;  // reply out; closed unless kept open
    bool peerClosed = false;
};

class Simulator {
  public:
    Simulator(SimConfig& config, FILE* log, bool udp, std::vector<std::string> configFiles)
        : m_config(config), m_model(config), m_dhcp(config), m_log(log), m_udpWanted(udp),
          m_configFiles(std::move(configFiles)) {}

    bool Start() {
        const std::string web = m_config.Get("router.web_port");
        // "--web-port 0" asks for a separate free port, like "--http-port 0".
        m_webSame = web.empty() || (web == m_config.Get("router.http_port") && web != "0");
        // A router that an earlier run left down (rebooting, or gone) starts with its LAN up.
        SetLink(true);
        bool listening = OpenListeners();
        // Up to 50 tries, 100 ms apart, when the simulator has a LAN link to bring up; without
        // one, a failed bind is final at once.
        for (int i = 0; i < 50 && !listening && m_linked; ++i) {
            usleep(100000);
            listening = OpenListeners();
        }
        if (!listening) return false;
        std::printf("http-port %d\nweb-port %d\n", m_httpPort, m_webSame ? m_httpPort : m_webPort);
        if (m_udpWanted && !OpenUdp()) return false;
        if (!ParseFlap(m_config.Get("router.wan_flap"))) {
            std::fprintf(stderr, "qarvel-router-sim: router.wan_flap is DOWN/EVERY in seconds, 0 < DOWN < EVERY\n");
            return false;
        }
        SetForwarding(m_model.WanLinkUp());
        std::printf("ready\n");
        // Flushed so that a program waiting for "ready" through a pipe sees it now, not when the
        // buffer fills.
        std::fflush(stdout);
        return true;
    }

    // One thread does everything: each pass waits in poll, takes new connections and datagrams,
    // moves the open connections on, and then lets Tick handle what depends on time. A step that
    // blocks holds up every client.
    void Run() {
        while (!g_stop) {
            std::vector<pollfd> fds;
            // Closed descriptors are -1 and left out, so while the router is down the loop runs on
            // the timeout alone.
            for (int fd : {m_httpFd, m_webFd, m_udpFd})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            const std::size_t firstConnection = fds.size();
            for (auto& c : m_connections)
                fds.push_back({c->fd, static_cast<short>(c->writing ? POLLOUT : POLLIN), 0});
            // When a signal interrupts the wait, the revents are still 0 from above: nothing is
            // served, and the flags are looked at in the same pass.
            poll(fds.data(), fds.size(), NextTimeoutMs());

            for (std::size_t i = 0; i < firstConnection; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                if (fds[i].fd == m_udpFd)
                    ServeDatagram();
                else
                    Accept(fds[i].fd);
            }
            // Entry i belongs to connection i - firstConnection. That holds because Accept appends
            // at the end and removal waits for Tick; a connection accepted just now has no entry
            // until the next pass.
            for (std::size_t i = firstConnection; i < fds.size(); ++i) {
                Connection& c = *m_connections[i - firstConnection];
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(c);
                if (fds[i].revents & POLLOUT) Write(c);
            }
            Tick();
            if (g_reload) Reload();
        }
    }

  private:
    // Wakes at the earliest of a due reply, the end of a reboot and the next change of the WAN
    // link, after a second at the latest. Silent replies are left out because they are not sent.
    int NextTimeoutMs() const {
        int64_t next = NowMs() + 1000;
        for (const auto& c : m_connections)
            if (c->answered && !c->writing && !c->done && !c->reply.silent)
                next = std::min(next, c->replyAt);
        if (m_downUntil) next = std::min(next, m_downUntil);
        if (m_flapEveryMs) next = std::min(next, NextFlapAt());
        // Not below 0, since poll takes a negative timeout as a wait without end.
        return static_cast<int>(std::max<int64_t>(0, next - NowMs()));
    }

    int Listen(int port, int& boundPort) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, m_config.Get("router.lan_address").c_str(), &a.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 64) != 0) {
            std::fprintf(stderr, "qarvel-router-sim: cannot listen on %s:%d: %s\n",
                         m_config.Get("router.lan_address").c_str(), port, std::strerror(errno));
            close(fd);
            return -1;
        }
        socklen_t len = sizeof(a);
        // Asks which port was really bound, as port 0 lets the system choose one. After a failure
        // boundPort keeps its old value, so the next try asks for the same port.
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        boundPort = ntohs(a.sin_port);
        return fd;
    }

    bool OpenListeners() {
        for (int* fd : {&m_httpFd, &m_webFd}) {  // what a failed try left open
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        // Once bound, the ports are fixed: a reboot comes back on the same ones.
        m_httpFd =
            Listen(m_httpPort ? m_httpPort : m_config.GetInt("router.http_port"), m_httpPort);
        if (m_httpFd < 0) return false;
        std::string error;
        m_config.Set("router.http_port=" + std::to_string(m_httpPort), error);
        if (m_webSame) {
            m_webPort = m_httpPort;
            m_config.Set("router.web_port=" + std::to_string(m_webPort), error);
            return true;
        }
        m_webFd = Listen(m_webPort ? m_webPort : m_config.GetInt("router.web_port"), m_webPort);
        m_config.Set("router.web_port=" + std::to_string(m_webPort), error);
        return m_webFd >= 0;
    }

    bool OpenUdp() {
        const std::string ifname = m_config.Get("router.lan_interface");
        m_udpFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        setsockopt(m_udpFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // Needed for ServeDatagram, which sends its answers to the broadcast address.
        setsockopt(m_udpFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        // Only the LAN: datagrams from the WAN side are none of this server's business.
        if (!ifname.empty() && setsockopt(m_udpFd, SOL_SOCKET, SO_BINDTODEVICE, ifname.c_str(),
                                          static_cast<socklen_t>(ifname.size())) != 0) {
            std::fprintf(stderr, "qarvel-router-sim: cannot bind to %s: %s\n", ifname.c_str(),
                         std::strerror(errno));
            return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(67);
        if (bind(m_udpFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            std::fprintf(stderr, "qarvel-router-sim: cannot bind UDP 67: %s\n",
                         std::strerror(errno));
            return false;
        }
        return true;
    }

    // Drops every client, including those still waiting for a reply, as a router going down would.
    // The -1 values keep closed descriptors out of poll and out of a second close.
    void CloseAll() {
        for (int* fd : {&m_httpFd, &m_webFd, &m_udpFd}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        for (auto& c : m_connections) close(c->fd);
        m_connections.clear();
    }

    void SetLink(bool up) {
        const std::string ifname = m_config.Get("router.lan_interface");
        // A name shorter than IFNAMSIZ leaves room for the terminating zero, which the zeroed
        // request supplies.
        if (ifname.empty() || ifname.size() >= IFNAMSIZ) return;
        m_linked = true;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq req{};
        std::memcpy(req.ifr_name, ifname.c_str(), ifname.size());
        // The present flags are read first so that IFF_UP changes alone and the others go back as
        // they were.
        if (ioctl(fd, SIOCGIFFLAGS, &req) == 0) {
            req.ifr_flags =
                static_cast<short>(up ? (req.ifr_flags | IFF_UP) : (req.ifr_flags & ~IFF_UP));
            ioctl(fd, SIOCSIFFLAGS, &req);
        }
        close(fd);
    }

    // SIGHUP: the configuration files read again, as a router's settings changed in its own
    // web interface (the login password above all); what was decided at the start stays.
    void Reload() {
        // Cleared before the files are read, so a SIGHUP that arrives meanwhile causes another
        // reload.
        g_reload = 0;
        std::string error;
        for (const std::string& file : m_configFiles)
            if (!m_config.MergeFile(file, error)) Log("CONFIG", "-", "not-reloaded", error);
        Log("CONFIG", "-", "reloaded");
    }

    // "DOWN/EVERY": the WAN link's schedule from now on; empty: none.
    bool ParseFlap(const std::string& text) {
        if (text.empty()) return true;
        unsigned down = 0, every = 0;
        char end = 0;
        // The trailing %c catches anything after the second number: "5/60" converts two items and
        // passes, "5/60s" converts three and does not.
        if (std::sscanf(text.c_str(), "%u/%u%c", &down, &every, &end) != 2 || down == 0 || down >= every ||
            every > 86400)
            return false;
        m_flapDownMs = down * 1000LL;
        m_flapEveryMs = every * 1000LL;
        m_flapStart = NowMs();
        return true;
    }
    // Each cycle starts with the link up and ends with it down: "5/60" gives 55 seconds up, then 5
    // down. Callers make sure there is a schedule, since m_flapEveryMs is the divisor.
    bool FlapWantsUp(int64_t now) const {
        return (now - m_flapStart) % m_flapEveryMs < m_flapEveryMs - m_flapDownMs;
    }
    // With "5/60", 20 seconds into a cycle the next change is the drop at 55; at 57 seconds it is
    // the start of the next cycle at 60.
    int64_t NextFlapAt() const {
        const int64_t now = NowMs();
        const int64_t cycle = now - (now - m_flapStart) % m_flapEveryMs;
        const int64_t drop = cycle + m_flapEveryMs - m_flapDownMs;
        return now < drop ? drop : cycle + m_flapEveryMs;
    }
    void Flap(int64_t now) {
        // Acts only when the model's link differs from the schedule, and leaves it alone while a
        // reboot is being waited out.
        if (!m_flapEveryMs || m_downUntil || FlapWantsUp(now) == m_model.WanLinkUp()) return;
        m_model.SetWanLinkUp(!m_model.WanLinkUp());
        SetForwarding(m_model.WanLinkUp());
        using namespace std::chrono;
        // The log gets the system clock's time, which can be compared with other logs, while the
        // schedule runs on the steady clock.
        const auto wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        Log("FAULT", "-", m_model.WanLinkUp() ? "wan up" : "wan down", std::to_string(wall));
    }

    // Without a WAN link the router passes nothing from its LAN on to the Internet. Only in
    // the lab, where the simulator runs in a namespace of its own with its LAN interface.
    void SetForwarding(bool on) {
        const std::string ifname = m_config.Get("router.lan_interface");
        // A slash in the name would lead the path to another file.
        if (ifname.empty() || ifname.find('/') != std::string::npos) return;
        const std::string path = "/proc/sys/net/ipv4/conf/" + ifname + "/forwarding";
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs(on ? "1" : "0", f);
            std::fclose(f);
        }
    }

    void Log(const char* kind, const std::string& client, const std::string& detail,
             const std::string& extra = "-") {
        if (!m_log) return;
        std::fprintf(m_log, "%s\t%s\t%s\t%s\n", kind, client.c_str(), detail.c_str(),
                     extra.c_str());
        std::fflush(m_log);
    }

    void Accept(int listener) {
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&from), &len,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        c->client = text;
        // True on the plain HTTP port when the web interface has a port of its own; the model is
        // told so when it answers.
        c->redirectOnly = !m_webSame && listener == m_httpFd;
        c->openedAt = NowMs();
        m_connections.push_back(std::move(c));
    }

    void Read(Connection& c) {
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            c.peerClosed = true;
            return;
        }
        if (c.answered) return;  // whatever comes after the request head is ignored
        c.in.append(buffer, static_cast<std::size_t>(n));
        // The request may arrive in pieces and is handled once its blank line is in. A head that
        // reaches 16384 bytes is handled as it stands, which bounds the memory a client can use.
        if (c.in.find("\r\n\r\n") == std::string::npos && c.in.size() < kMaxRequestHead) return;
        c.answered = true;
        c.reply = m_model.Handle(c.in, c.client, c.redirectOnly);
        c.replyAt = NowMs() + c.reply.delayMs;
        const std::string line = c.in.substr(0, c.in.find("\r\n"));
        // Skips a three-letter method and its blank, then cuts at the last blank: "GET /a?b
        // HTTP/1.1" leaves "/a?b".
        std::string target = line.size() > 4 ? line.substr(4) : std::string();
        if (const auto blank = target.rfind(' '); blank != std::string::npos) target.resize(blank);
        // Only the user name goes to the log, never the password.
        const std::string credentials = BasicCredentials(c.in);
        const std::string user =
            credentials.empty() ? "-" : "user=" + credentials.substr(0, credentials.find(':'));
        Log("HTTP", c.client,
            std::to_string(c.redirectOnly ? m_httpPort : m_webPort) + " " + target, user);
        // The reason names a parameter and what was wrong with it, never its value.
        if (!c.reply.refused.empty()) Log("REFUSED", c.client, PathOf(target), c.reply.refused);
    }

    void Write(Connection& c) {
        const std::string& bytes = c.reply.bytes;
        while (c.sent < bytes.size()) {
            const ssize_t n =
                send(c.fd, bytes.data() + c.sent, bytes.size() - c.sent, MSG_NOSIGNAL);
            if (n <= 0) {
                // The socket's buffer is full: writing stays true, so poll reports when there is
                // room, and sent marks where to go on.
                if (errno == EAGAIN) return;
                // On other errors the rest is given up and counts as sent, which lets Tick close
                // the connection.
                c.sent = bytes.size();
                break;
            }
            c.sent += static_cast<std::size_t>(n);
        }
        c.writing = false;
        c.done = true;
        // Noted here and carried out in Tick, so the reply that announces the reboot leaves before
        // the links go down.
        if (c.reply.reboot) m_rebootPending = true;
    }

    void ServeDatagram() {
        uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        const ssize_t n =
            recvfrom(m_udpFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) return;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        std::string kind;
        const auto answer = m_dhcp.Handle(buffer, static_cast<std::size_t>(n), kind);
        Log("UDP", text, kind, answer ? "answered" : "no-answer");
        if (!answer) return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(68);
        // Broadcast, because a client asking for its first lease has no address to send to yet.
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(m_udpFd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof(to));
    }

    void Tick() {
        const int64_t now = NowMs();
        Flap(now);
        for (auto& c : m_connections) {
            if (c->answered && !c->done && !c->writing && !c->reply.silent && now >= c->replyAt) {
                c->writing = true;
                // Tried at once: a reply that fits the socket's buffer is finished without another
                // pass through poll.
                Write(*c);
            }
        }
        std::erase_if(m_connections, [&](const std::unique_ptr<Connection>& c) {
            // A finished reply marked keepOpen leaves closing to the client, until the two minutes
            // are over.
            const bool finished = c->peerClosed || (c->done && !c->reply.keepOpen);
            const bool heldTooLong = now - c->openedAt > kSilentHoldMs;
            if (finished || heldTooLong) {
                shutdown(c->fd, SHUT_RDWR);
                close(c->fd);
                return true;
            }
            return false;
        });
        if (m_rebootPending) {
            m_rebootPending = false;
            Log("REBOOT", "-", "down",
                std::to_string(m_config.GetInt("router.reboot_seconds")) + "s");
            CloseAll();
            SetLink(false);
            // "stay-down": a router that never comes back from its reboot.
            if (m_config.Get("router.reboot") != "stay-down")
                m_downUntil = now + 1000LL * m_config.GetInt("router.reboot_seconds");
        }
        // The link comes up before the listeners, which need its address to bind. OpenListeners
        // reuses the ports already bound, so clients find the router where it was.
        if (m_downUntil && now >= m_downUntil) {
            m_downUntil = 0;
            m_model.CompleteReboot();
            SetLink(true);
            SetForwarding(m_model.WanLinkUp());
            // The link needs a moment before the address can be bound again.
            for (int i = 0; i < 50 && !OpenListeners(); ++i) usleep(100000);
            if (m_udpWanted) OpenUdp();
            Log("REBOOT", "-", "up", m_model.WanLinkUp() ? "wan-up" : "wan-down");
        }
    }

    SimConfig& m_config;
    RouterModel m_model;
    // Made once and kept through reboots, so clients get their old leases back.
    DhcpServer m_dhcp;
    FILE* m_log;
    bool m_udpWanted;
    std::vector<std::string> m_configFiles;
    bool m_webSame = true;
    bool m_linked = false;  // the simulator owns a LAN link it takes up and down
    int m_httpFd = -1, m_webFd = -1, m_udpFd = -1;
    // 0 until the first successful bind, then the port to use for the rest of the run.
    int m_httpPort = 0, m_webPort = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    bool m_rebootPending = false;
    // Steady-clock time at which the reboot ends; 0 when none is being waited for.
    int64_t m_downUntil = 0;
    // m_flapEveryMs is 0 when there is no schedule, and is tested before the other two are used.
    int64_t m_flapStart = 0, m_flapDownMs = 0, m_flapEveryMs = 0;
};

void Usage() {
    std::fprintf(
        stderr,
        "usage: qarvel-router-sim [--config FILE] [--set section.name=value]...\n"
        "                         [--http-port N] [--web-port N] [--log FILE] [--no-udp]\n");
}

}  // namespace

int main(int argc, char** argv) {
    SimConfig config;
    bool udp = true;
    std::vector<std::string> configFiles;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the option's value, so the loop does not take it for an option. A missing
        // value ends the program with status 2, as a wrong option does.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        bool ok = true;
        if (arg == "--config") {
            configFiles.push_back(value());
            ok = config.MergeFile(configFiles.back(), error);
        }
        else if (arg == "--set")
            ok = config.Set(value(), error);
        else if (arg == "--http-port")
            ok = config.Set("router.http_port=" + value(), error);
        else if (arg == "--web-port")
            ok = config.Set("router.web_port=" + value(), error);
        else if (arg == "--log")
            ok = config.Set("router.log=" + value(), error);
        else if (arg == "--no-udp")
            udp = false;
        else {
            Usage();
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "qarvel-router-sim: %s\n", error.c_str());
            return 2;
        }
    }
    // Without a LAN interface port 67 is not opened, so the server does not answer DHCP on the
    // machine's own networks.
    if (config.Get("router.lan_interface").empty()) udp = false;

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGHUP, OnReload);
    // A closed pipe behind stdout or the log then shows up as a write error instead of ending the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    FILE* log = nullptr;
    if (!config.Get("router.log").empty()) {
        // The log holds every CGI password and key the wizard sent: for its owner only.
        const int fd =
            open(config.Get("router.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // The mode given to open counts only when the file is created; this also narrows a log
        // that was there before.
        if (fd >= 0) fchmod(fd, 0600);
        log = fd >= 0 ? fdopen(fd, "a") : nullptr;
        if (!log) {
            std::fprintf(stderr, "qarvel-router-sim: cannot write %s\n",
                         config.Get("router.log").c_str());
            return 1;
        }
    }
    // The configuration is held by reference and the log by pointer, so both must last until Run
    // returns; the log is closed after that.
    Simulator sim(config, log, udp, configFiles);
    if (!sim.Start()) return 1;
    sim.Run();
    if (log) std::fclose(log);
    return 0;
}
