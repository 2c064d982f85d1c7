#include "pcnet/command.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/message_pump.h"
#include "router/wait.h"

namespace qarvel {

namespace {

// The longest the wait for a command looks away from it.
constexpr int kPollMs = 1;

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: stdin from /dev/null, and no descriptors of ours beyond 0-2.
void PrepareChild(int stdoutFd) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
}

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return IsExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        if (folder.empty() || folder[0] != '/') continue;  // never the current folder
        const std::string candidate = folder + "/" + name;
        if (IsExecutable(candidate)) return candidate;
    }
    return {};
}

int RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output) {
    if (argv.empty()) return -1;
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        PrepareChild(pipeFds[1]);
        auto args = ArgvPointers(argv);
        execv(args[0], args.data());
        _exit(127);
    }
    if (output) {
        close(pipeFds[1]);
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        output->clear();
    }
    int status = 0;
    const uint32_t started = TickCount();
    bool outputOpen = output != nullptr;
    // What the command has written so far; the pipe is closed for reading once at its end.
    const auto readOutput = [&] {
        if (!outputOpen) return;
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        outputOpen = n != 0;
    };
    for (;;) {
        readOutput();
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (static_cast<int>(TickCount() - started) >= timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (output) close(pipeFds[0]);
            return -1;
        }
        // The end is noticed within a millisecond, output as it comes, and the window
        // system is served in between: the program's own time is not a wait of ours.
        PumpOneMessage();
        pollfd readable{.fd = outputOpen ? pipeFds[0] : -1, .events = POLLIN, .revents = 0};
        poll(&readable, 1, kPollMs);
    }
    if (output) {
        readOutput();  // what it wrote between the last read and its end
        close(pipeFds[0]);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<DesktopUser> InvokingDesktopUser() {
    if (geteuid() != 0) return std::nullopt;
    for (const char* variable : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* text = std::getenv(variable);
        if (!text || !*text) continue;
        char* end = nullptr;
        errno = 0;
        const unsigned long number = std::strtoul(text, &end, 10);
        if (errno != 0 || *end != '\0' || number == 0 || number > 0x7FFFFFFFul) continue;
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(static_cast<uid_t>(number), &entry, buffer.data(), buffer.size(), &found) !=
                0 ||
            !found)
            continue;
        DesktopUser user;
        user.uid = found->pw_uid;
        user.gid = found->pw_gid;
        int count = 64;
        user.groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &count) < 0) {
            user.groups.resize(static_cast<std::size_t>(count));
            getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &count);
        }
        user.groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        // The desktop's variables stay; who the user is and where their session lives change.
        const std::string runtime = "/run/user/" + std::to_string(user.uid);
        const std::vector<std::string> own = {
            std::string("HOME=") + found->pw_dir, std::string("USER=") + found->pw_name,
            std::string("LOGNAME=") + found->pw_name, "XDG_RUNTIME_DIR=" + runtime,
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus"};
        for (char** e = environ; *e; ++e) {
            const std::string pair = *e;
            const std::string name = pair.substr(0, pair.find('='));
            const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& o) {
                return o.compare(0, name.size() + 1, name + "=") == 0;
            });
            const bool rootOnly = name == "SUDO_COMMAND" || name == "MAIL" ||
                                  name.rfind("SUDO_", 0) == 0 || name == "PKEXEC_UID";
            if (!replaced && !rootOnly) user.environment.push_back(pair);
        }
        user.environment.insert(user.environment.end(), own.begin(), own.end());
        return user;
    }
    return std::nullopt;
}

bool StartDetached(const std::vector<std::string>& argv, const DesktopUser* as, pid_t* started) {
    if (argv.empty()) return false;
    // Made before the fork: the child only makes system calls.
    std::vector<std::string> environment;
    if (as) environment = as->environment;
    std::vector<char*> envp = ArgvPointers(environment);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Double fork: the daemon is nobody's child here and never a zombie of ours.
        setsid();
        if (fork() != 0) _exit(0);
        close(report[0]);
        const int keep = report[1];
        // Its process id first: the caller may have to stop it.
        const pid_t self = getpid();
        (void)!write(keep, &self, sizeof self);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keep) close(fd);
        // Groups first, the user last; a change that does not hold stops here.
        if (as && (setgroups(as->groups.size(), as->groups.data()) != 0 || setgid(as->gid) != 0 ||
                   setuid(as->uid) != 0 || getuid() != as->uid || geteuid() != as->uid)) {
            const char failed = 1;
            (void)!write(keep, &failed, 1);
            _exit(126);
        }
        auto args = ArgvPointers(argv);
        if (as)
            execve(args[0], args.data(), envp.data());
        else
            execv(args[0], args.data());
        const char failed = 1;  // exec failed: tell the wizard
        (void)!write(keep, &failed, 1);
        _exit(127);
    }
    close(report[1]);
    waitpid(pid, nullptr, 0);
    pid_t daemon = 0;
    const bool told = read(report[0], &daemon, sizeof daemon) == static_cast<ssize_t>(sizeof daemon);
    char failed = 0;
    const bool execFailed = !told || read(report[0], &failed, 1) == 1;
    close(report[0]);
    if (started) *started = execFailed ? 0 : daemon;
    return !execFailed;
}

}  // namespace qarvel
