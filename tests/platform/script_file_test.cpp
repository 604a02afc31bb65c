// Reading a script from where the user names it: a regular file or a pipe,
// never anything else, and never more than the limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/headless/script_file.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::kMaxScriptBytes;
using platform::headless::read_bounded;
using platform::headless::read_script_file;

class ScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripts folder lives under the folder named by HVK_R4_ROOT, so that variable must be
        // set before these tests run.
        dir = fs::path(std::getenv("HVK_R4_ROOT")) / "scripts";
        fs::create_directories(dir);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The file is made empty and grown with resize_file, which gives a file of exactly size zero
    // bytes without writing them.
    fs::path Sized(const std::string& name, std::size_t size) {
        const fs::path p = Write(name, "");
        fs::resize_file(p, size);
        return p;
    }
    fs::path dir;
    std::string text, why;
};

TEST_F(ScriptFile, RegularFileIsReadByteForByte) {
    const std::string bytes = std::string("command 17\r\n# Caf\xc3\xa9 \xe9\n", 25) + std::string(1, '\0') + "x";
    ASSERT_TRUE(read_script_file(Write("night.txt", bytes).string(), text, why)) << why;
    EXPECT_EQ(text, bytes);
}

TEST_F(ScriptFile, FoldersDevicesAndMissingFilesAreRefused) {
    EXPECT_FALSE(read_script_file(dir.string(), text, why));
    EXPECT_NE(why.find("a folder"), std::string::npos) << why;
    // /dev/zero is a device with no end; it is refused by its kind and is never read.
    EXPECT_FALSE(read_script_file("/dev/zero", text, why));
    EXPECT_NE(why.find("a device"), std::string::npos) << why;
    EXPECT_FALSE(read_script_file("/dev/null", text, why));
    EXPECT_FALSE(read_script_file((dir / "nothing.txt").string(), text, why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST_F(ScriptFile, UnreadableFileIsRefused) {
    // root can open the file whatever its permissions, so the refusal could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path p = Write("secret.txt", "command 17\n");
    fs::permissions(p, fs::perms::none);
    EXPECT_FALSE(read_script_file(p.string(), text, why));
    EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
}

TEST_F(ScriptFile, ScriptsUpToTheLimitAreReadLargerOnesRefused) {
    // Exactly kMaxScriptBytes is accepted and one byte more is refused; the message names the
    // limit as 16 MiB.
    ASSERT_TRUE(read_script_file(Sized("full.txt", kMaxScriptBytes).string(), text, why)) << why;
    EXPECT_EQ(text.size(), kMaxScriptBytes);
    EXPECT_FALSE(read_script_file(Sized("over.txt", kMaxScriptBytes + 1).string(), text, why));
    EXPECT_NE(why.find("larger than 16 MiB"), std::string::npos) << why;
    EXPECT_TRUE(text.empty());
}

TEST_F(ScriptFile, EndlessInputIsReadOnlyToTheLimit) {
    const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // /dev/zero never reaches an end, so this call returning at all shows read_bounded stops once
    // it passes the 1000-byte limit.
    EXPECT_FALSE(read_bounded(fd, 1000, text, why));
    EXPECT_NE(why.find("larger than 1000 bytes"), std::string::npos) << why;
    EXPECT_TRUE(text.empty());
    ::close(fd);
}

TEST_F(ScriptFile, NamedPipeIsRead) {
    const fs::path p = dir / "fifo";
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own
    // thread.
    std::thread writer([&] { std::ofstream(p, std::ios::binary) << "command 17\nwait 10\n"; });
    const bool ok = read_script_file(p.string(), text, why);
    // The join comes before the ASSERT because a failing ASSERT returns at once, and a thread
    // still joinable when it is destroyed ends the program.
    writer.join();
    ASSERT_TRUE(ok) << why;
    EXPECT_EQ(text, "command 17\nwait 10\n");
}

TEST_F(ScriptFile, PipeCarryingTooMuchIsCutOffAtTheLimit) {
    // By default SIGPIPE would end the process when the reader closes its end; ignored, write
    // fails instead and the loop's n <= 0 check stops the writer.
    std::signal(SIGPIPE, SIG_IGN);   // the writer learns of the early close from write()
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::size_t written = 0;
    std::thread writer([&] {
        const std::string block(4096, '#');
        // The cap of four times the limit stops the writer even if the reader took everything.
        while (written < 4 * kMaxScriptBytes) {
            const ssize_t n = ::write(fds[1], block.data(), block.size());
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    // The read end is closed before the join because the writer may be blocked in write on a full
    // pipe; only that close makes write fail and lets the thread finish.
    EXPECT_FALSE(read_bounded(fds[0], kMaxScriptBytes, text, why));
    ::close(fds[0]);
    writer.join();
    EXPECT_NE(why.find("larger than 16 MiB"), std::string::npos) << why;
    // Less than four times the limit written shows the writer stopped because the reader closed
    // its end, not because it reached its cap.
    EXPECT_LT(written, 4 * kMaxScriptBytes) << "the reader stopped; the writer could not go on";
}

}  // namespace
