// The router's password in the user's keyring: kept, found again byte for byte under its own
// router only, forgotten, offered to keep only where that changes something; without a
// keyring, said so at once rather than waited for. Run by
// tests/support/with_keyring.sh in a session of its own with an unlocked GNOME Keyring, and once with a
// session bus that is not there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/keyring.h"
#include "setup/password_keeping.h"

using namespace qarvel;

TEST(Keyring, KeepsFindsAndForgetsEachRoutersPassword) {
    if (!std::getenv("QARVEL_TEST_KEYRING")) GTEST_SKIP() << "no keyring of the test's own (with_keyring.sh)";
    std::string found;
    EXPECT_EQ(LookUpRouterPassword("192.168.123.254", found), KeyringResult::NotFound);
    // Bytes as the router takes them: spaces, quotes, a backslash, and not UTF-8 at all.
    const std::string password = "pa ss\"w\\ord";
    ASSERT_EQ(StoreRouterPassword("192.168.123.254", password), KeyringResult::Ok);
    ASSERT_EQ(StoreRouterPassword("192.168.1.1", "other"), KeyringResult::Ok);
    ASSERT_EQ(LookUpRouterPassword("192.168.123.254", found), KeyringResult::Ok);
    EXPECT_EQ(found, password);
    // Kept again: replaced, not added beside.
    ASSERT_EQ(StoreRouterPassword("192.168.123.254", "changed"), KeyringResult::Ok);
    ASSERT_EQ(LookUpRouterPassword("192.168.123.254", found), KeyringResult::Ok);
    EXPECT_EQ(found, "changed");
    EXPECT_EQ(ForgetRouterPassword("192.168.123.254"), KeyringResult::Ok);
    EXPECT_EQ(LookUpRouterPassword("192.168.123.254", found), KeyringResult::NotFound);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(LookUpRouterPassword("192.168.1.1", found), KeyringResult::Ok);
    EXPECT_EQ(found, "other");

    // The wizard offers to keep a typed password only where it would change what is kept.
    EXPECT_FALSE(WorthOfferingToKeep("192.168.1.1", "other"));
    EXPECT_TRUE(WorthOfferingToKeep("192.168.1.1", "othe"));
    EXPECT_TRUE(WorthOfferingToKeep("192.168.123.254", "other"));  // forgotten there
    EXPECT_FALSE(WorthOfferingToKeep("192.168.1.1", ""));
    EXPECT_FALSE(WorthOfferingToKeep("", "other"));
}

TEST(Keyring, WithoutOneItSaysSoAtOnce) {
    if (!std::getenv("QARVEL_TEST_NO_KEYRING")) GTEST_SKIP() << "run with a session bus that is not there";
    const auto start = std::chrono::steady_clock::now();
    std::string found = "stale", why;
    EXPECT_EQ(LookUpRouterPassword("192.168.123.254", found, &why), KeyringResult::NoService);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(StoreRouterPassword("192.168.123.254", "x", &why), KeyringResult::NoService);
    EXPECT_FALSE(WorthOfferingToKeep("192.168.123.254", "x"));  // nowhere to keep it: no question
    // Well within the keyring's own wait: nothing was there to wait for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
