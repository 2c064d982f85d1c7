#include <gtest/gtest.h>
#include <sys/stat.h>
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
