// The lock that keeps two setups of a router apart lies in a folder every user may write to:
// whatever another user leaves at its path, the lock is taken, refused with who holds it, or
// refused with what lies there and whose it is; never a wait, never a crash.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "setup/setup_lock.h"

using namespace qarvel;

namespace {

constexpr const char* kRouter = "192.168.123.254";

class SetupLockPath : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-lock-test-XXXXXX";
        m_folder = mkdtemp(pattern);
        chmod(m_folder.c_str(), 01777);  // as /run/lock is
        setenv("QARVEL_LOCK_DIR", m_folder.c_str(), 1);
        m_path = m_folder + "/qarvel-" + kRouter + ".lock";
    }
    void TearDown() override {
        unsetenv("QARVEL_LOCK_DIR");
        std::filesystem::remove_all(m_folder);
    }
    std::string m_folder, m_path;
};

// A child that holds the lock under a name of its choosing until told to end.
pid_t HoldLock(const std::string& path, const char* name, int& ready) {
    int report[2];
    if (pipe(report) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_NAME, name);
        const int fd = open(path.c_str(), O_RDONLY | O_CREAT, 0644);
        const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
        (void)!write(report[1], &ok, 1);
        pause();
        _exit(0);
    }
    close(report[1]);
    char ok = 0;
    ready = read(report[0], &ok, 1) == 1 && ok;
    close(report[0]);
    return child;
}

}  // namespace

TEST_F(SetupLockPath, WhatLiesThereDecides) {
    const std::string me = UserName(getuid());
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        SetupLock::Result result;
    } cases[] = {
        {"nothing", [](const std::string&) {}, SetupLock::Result::Taken},
        {"an earlier run's file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0644)); },
         SetupLock::Result::Taken},
        {"a pipe", [](const std::string& p) { mkfifo(p.c_str(), 0666); }, SetupLock::Result::NotOurs},
        {"a link", [](const std::string& p) { (void)!symlink("/etc/passwd", p.c_str()); },
         SetupLock::Result::NotOurs},
        {"a link to nowhere", [](const std::string& p) { (void)!symlink("/nonexistent/x", p.c_str()); },
         SetupLock::Result::NotOurs},
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, SetupLock::Result::NotOurs},
        {"a socket",
         [](const std::string& p) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             p.copy(address.sun_path, sizeof(address.sun_path) - 1);
             (void)!bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
             close(s);
         },
         SetupLock::Result::NotOurs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_path);
        c.plant(m_path);
        alarm(20);  // a wait on what lies there ends the test instead of hanging it
        SetupLock lock;
        LockHolder holder;
        std::string why;
        EXPECT_EQ(lock.Take(kRouter, holder, why), c.result) << why;
        alarm(0);
        EXPECT_EQ(lock.Held(), c.result == SetupLock::Result::Taken);
        if (c.result == SetupLock::Result::NotOurs) {
            EXPECT_EQ(lock.BlockedPath(), m_path);
            EXPECT_EQ(lock.BlockedOwner(), me);
        }
    }
}

// A file only its owner may read, planted by another user: named with its owner.
TEST_F(SetupLockPath, AnotherUsersPrivateFile) {
    if (getuid() != 0) GTEST_SKIP() << "only root can make a file of another user here";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As an ordinary user, which the file's mode keeps out.
        close(open(m_path.c_str(), O_CREAT | O_WRONLY, 0600));
        if (chown(m_path.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(1000) != 0) _exit(2);
        SetupLock lock;
        LockHolder holder;
        std::string why;
        const bool named = lock.Take(kRouter, holder, why) == SetupLock::Result::NotOurs &&
                           lock.BlockedOwner() == UserName(65534) && lock.BlockedPath() == m_path;
        _exit(named ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Busy: the holder by user and process, its name made safe whatever it calls itself.
TEST_F(SetupLockPath, SaysWhoHoldsIt) {
    int ready = 0;
    const pid_t holder = HoldLock(m_path, "\x1B[2Jqarvel\x07", ready);
    ASSERT_TRUE(ready);
    SetupLock lock;
    LockHolder who;
    std::string why;
    EXPECT_EQ(lock.Take(kRouter, who, why), SetupLock::Result::Busy);
    EXPECT_EQ(who.pid, holder);
    EXPECT_EQ(who.program, "qarvel");
    EXPECT_EQ(who.user, UserName(getuid()));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock.Take(kRouter, who, why), SetupLock::Result::Taken);  // freed with its holder
}
