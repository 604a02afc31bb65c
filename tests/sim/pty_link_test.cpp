// The pseudo-terminal the stand-alone mount answers on: what it takes over at
// the link path, what it leaves alone, and bytes passing unchanged.
#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class PtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hvk_pty_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/mount";
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Target(const std::string& p) {
        char buf[512];
        const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
    // Reads what arrives on fd within a second, up to `want` bytes.
    static std::string ReadSome(int fd, std::size_t want) {
        std::string got;
        for (int i = 0; i < 100 && got.size() < want; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buf[64];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    std::string dir, path;
};

TEST_F(PtyLinkTest, LeavesAloneWhatIsNotAStaleLinkOfItsOwn) {
    sim::PtyLink other;
    std::string error;
    ASSERT_TRUE(other.Open(dir + "/other", error)) << error;
    struct Case {
        const char* name;
        std::string make;   // shell command that puts something at the path
        sim::LinkState state;
    };
    const Case cases[] = {
        {"a file", "echo keep > '" + path + "'", sim::LinkState::kForeign},
        {"a folder", "mkdir '" + path + "'", sim::LinkState::kForeign},
        {"a link elsewhere", "ln -s /etc/hostname '" + path + "'", sim::LinkState::kForeign},
        {"a dangling link elsewhere", "ln -s '" + dir + "/nothing' '" + path + "'", sim::LinkState::kForeign},
        {"a link to the terminals' folder", "ln -s /dev/pts/ '" + path + "'", sim::LinkState::kForeign},
        {"a link to a live terminal", "ln -s '" + other.device_name() + "' '" + path + "'", sim::LinkState::kLive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + path + "'").c_str());
        ASSERT_EQ(std::system(c.make.c_str()), 0);
        EXPECT_EQ(sim::ExamineLink(path), c.state);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        const std::string target = Target(path);
        sim::PtyLink link;
        error.clear();
        EXPECT_FALSE(link.Open(path, error));
        EXPECT_NE(error.find("not replaced"), std::string::npos) << error;
        EXPECT_EQ(link.master_fd(), -1);
        // Untouched, and nothing left beside it.
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Target(path), target);
        link.Close();
        EXPECT_EQ(lstat(path.c_str(), &after), 0);
    }
    std::system(("rm -rf '" + path + "'").c_str());
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "' | grep -v '^other$')\"").c_str()), 0);
}

TEST_F(PtyLinkTest, TakesAnAbsentPathOrAStaleLinkAndRemovesItsLinkAtClose) {
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale link" : "absent");
        if (stale) {
            ASSERT_EQ(symlink("/dev/pts/987654", path.c_str()), 0);
        }
        EXPECT_EQ(sim::ExamineLink(path), stale ? sim::LinkState::kStale : sim::LinkState::kAbsent);
        sim::PtyLink link;
        std::string error;
        ASSERT_TRUE(link.Open(path, error)) << error;
        EXPECT_EQ(link.device_name().rfind("/dev/pts/", 0), 0u);
        EXPECT_EQ(Target(path), link.device_name());
        EXPECT_EQ(sim::ExamineLink(path), sim::LinkState::kLive);
        link.Close();
        EXPECT_EQ(sim::ExamineLink(path), sim::LinkState::kAbsent);
    }
}

TEST_F(PtyLinkTest, CloseLeavesALinkThatSomeoneElseHasPutThere) {
    sim::PtyLink link;
    std::string error;
    ASSERT_TRUE(link.Open(path, error)) << error;
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink("/etc/hostname", path.c_str()), 0);
    link.Close();
    EXPECT_EQ(Target(path), "/etc/hostname");
}

TEST_F(PtyLinkTest, BytesPassUnchangedBothWays) {
    sim::PtyLink link;
    std::string error;
    ASSERT_TRUE(link.Open(path, error)) << error;
    const int port = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(port, 0);
    // Control bytes, a carriage return and a newline, the bars and a high byte:
    // a terminal in its usual mode would echo, translate or swallow some of them.
    const std::string request("\x06:GR#\r\n\x03\x7f\xdf#", 11);
    ASSERT_EQ(write(port, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(ReadSome(link.master_fd(), request.size()), request);
    const std::string answer("P\r\n\x7f\x7f#\x04\x1a", 8);
    ASSERT_EQ(write(link.master_fd(), answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    EXPECT_EQ(ReadSome(port, answer.size()), answer);
    // Nothing came back to the mount's side (no echo).
    EXPECT_EQ(ReadSome(link.master_fd(), 1), "");
    close(port);
    // The terminal lives on after the port is closed: a second program gets through too.
    const int again = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(again, 0);
    ASSERT_EQ(write(again, ":GD#", 4), 4);
    EXPECT_EQ(ReadSome(link.master_fd(), 4), ":GD#");
    close(again);
}

}  // namespace
