#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/named_lock.h"

using namespace qarvel;

// The runtime folder holds the single-instance lock and the raise request: a folder another
// user owns or may write to is not taken, and the private fallback is used instead.
TEST(NamedLock, TakesOnlyAPrivateRuntimeFolder) {
    char pattern[] = "/tmp/qarvel-runtime-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string fallback = "/tmp/qarvel-" + std::to_string(getuid());
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(UserRuntimeDirectory(), folder);  // mkdtemp makes it 0700
    for (const mode_t mode : {0770, 0707, 0777, 01777}) {
        chmod(folder.c_str(), mode);
        EXPECT_EQ(UserRuntimeDirectory(), fallback) << std::oct << mode;
    }
    chmod(folder.c_str(), 0700);
    if (getuid() == 0) {  // another user's folder: only root can make one here
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(UserRuntimeDirectory(), fallback);
    }
    setenv("XDG_RUNTIME_DIR", (folder + "/missing").c_str(), 1);
    EXPECT_EQ(UserRuntimeDirectory(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder);
}

// Without XDG_RUNTIME_DIR, another user may have made /tmp/qarvel-UID first (a folder of theirs,
// or a link): single-copy and raise still work, from a private folder in this user's home.
TEST(NamedLock, APlantedTmpFolderFallsBackToHome) {
    if (getuid() != 0) GTEST_SKIP() << "a /tmp of its own needs a mount namespace (root)";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A /tmp of this child's own, so that no other test's folder is touched.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            _exit(2);
        const std::string planted = "/tmp/qarvel-" + std::to_string(getuid());
        const std::string home = "/tmp/home";
        mkdir(home.c_str(), 0700);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("HOME", home.c_str(), 1);
        int failures = 0;
        for (int kind = 0; kind < 2; ++kind) {
            std::filesystem::remove_all(planted);
            if (kind == 0) {
                mkdir(planted.c_str(), 0777);
                if (chown(planted.c_str(), 65534, 65534) != 0) _exit(3);
            } else if (symlink("/etc", planted.c_str()) != 0) {
                _exit(3);
            }
            const std::string fallback = home + "/.cache/qarvel-" + std::to_string(getuid());
            failures += UserRuntimeDirectory() != fallback;
            NamedLock first, second;
            failures += first.Acquire("Qarvel") != NamedLock::Result::Acquired;
            failures += second.Acquire("Qarvel") != NamedLock::Result::HeldElsewhere;
        }
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
