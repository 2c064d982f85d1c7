// A second start asks the running copy to come to the front over a socket in the user's
// runtime folder, with the activation token its launcher gave it; the running copy passes on
// only a token that is one.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/raise_channel.h"

using namespace qarvel;

namespace {

class RaiseChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qarvel-raise-XXXXXX";
        m_folder = mkdtemp(pattern);
        m_path = m_folder + "/raise";
        ASSERT_TRUE(m_channel.Listen(m_path));
    }
    void TearDown() override {
        m_channel.Close();
        std::filesystem::remove_all(m_folder);
    }
    // Connects and sends bytes as they are, as any local program could.
    void SendRaw(const std::string& bytes) const {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, m_path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(fd);
    }
    std::string m_folder, m_path;
    RaiseChannel m_channel;
};

}  // namespace

TEST_F(RaiseChannelTest, TheTokenOfTheLastRequestComesThrough) {
    ASSERT_TRUE(RaiseChannel::Ask(m_path, "kwin-1234_TIME5678"));
    std::string token;
    EXPECT_EQ(m_channel.TakeRequests(&token), 1);
    EXPECT_EQ(token, "kwin-1234_TIME5678");

    // Without a token (the launcher gave none), and from an older copy that sent its line
    // with nothing after it: raised all the same, without one.
    ASSERT_TRUE(RaiseChannel::Ask(m_path));
    EXPECT_EQ(m_channel.TakeRequests(&token), 1);
    EXPECT_EQ(token, "");
    SendRaw("");
    EXPECT_EQ(m_channel.TakeRequests(&token), 1);
    EXPECT_EQ(token, "");
    EXPECT_EQ(m_channel.TakeRequests(&token), 0);
}

TEST_F(RaiseChannelTest, WhatIsNoTokenIsNotPassedOn) {
    const struct {
        const char* sent;
        const char* token;
    } cases[] = {
        {"raise abc\n", "abc"},
        {"raise abc", "abc"},                    // closed without the newline
        {"raise a b\n", ""},                     // a space inside
        {"raise \x1b[2Jabc\n", ""},              // a control character
        {"raise t\xc3\xa4st\n", ""},             // beyond ASCII
        {"raise \n", ""},                        // empty
        {"lower abc\n", ""},                     // another verb
        {"raiseabc\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        SendRaw(c.sent);
        std::string token = "left over";
        EXPECT_EQ(m_channel.TakeRequests(&token), 1);
        EXPECT_EQ(token, c.token);
    }
    // Longer than any launcher makes: dropped, and the reading stops at what a line holds.
    SendRaw("raise " + std::string(300, 'x') + "\n");
    std::string token;
    EXPECT_EQ(m_channel.TakeRequests(&token), 1);
    EXPECT_EQ(token, "");
    EXPECT_TRUE(RaiseChannel::IsActivationToken(std::string(255, 'x')));
    EXPECT_FALSE(RaiseChannel::IsActivationToken(std::string(256, 'x')));
    // Ask itself sends no token that is not one.
    ASSERT_TRUE(RaiseChannel::Ask(m_path, "two words"));
    EXPECT_EQ(m_channel.TakeRequests(&token), 1);
    EXPECT_EQ(token, "");
}
