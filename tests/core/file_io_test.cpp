// Reading files and buffers: whole blocks or failure, and whole files only
// when they are regular and not longer than the caller allows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_io.h"

namespace {

namespace fs = std::filesystem;

// A Read either copies all n bytes and moves on, or copies nothing and leaves the position where
// it was.
TEST(ByteReader, ReadsWholeBlocksInOrderAndRefusesWhatIsNotThere) {
    const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7};
    ByteReader in(data, sizeof data);
    EXPECT_EQ(in.Size(), 7);
    unsigned char got[8];
    // The 0xEE fill shows whether a read wrote anything.
    std::memset(got, 0xEE, sizeof got);
    ASSERT_TRUE(in.Read(got, 3));
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[2], 3);
    // A zero-length read succeeds and moves nothing, so the next block starts at byte 4.
    ASSERT_TRUE(in.Read(got, 0));
    // Five bytes are asked for and four are left: nothing is copied or used up.
    std::memset(got, 0xEE, sizeof got);
    EXPECT_FALSE(in.Read(got, 5));
    EXPECT_EQ(got[0], 0xEE);
    ASSERT_TRUE(in.Read(got, 4));
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[3], 7);
    // Blocks of 3 and 4 have used all 7 bytes, so even one more byte is refused.
    EXPECT_FALSE(in.Read(got, 1));
    // The largest size_t must be refused like any other length beyond what is left.
    EXPECT_FALSE(in.Read(got, static_cast<std::size_t>(-1))) << "a length past any buffer";
}

TEST(ByteReader, EmptyBufferHasNothingToRead) {
    // A null pointer with size zero is accepted: a zero-length read succeeds and one byte fails.
    ByteReader in(nullptr, 0);
    unsigned char b = 0;
    EXPECT_EQ(in.Size(), 0);
    EXPECT_TRUE(in.Read(&b, 0));
    EXPECT_FALSE(in.Read(&b, 1));
}

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. remove_all clears
        // what an earlier run left behind.
        dir = fs::temp_directory_path() / ("hvk_whole_file_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, std::size_t size) {
        const std::string p = (dir / name).string();
        std::ofstream f(p, std::ios::binary);
        // Byte i is i*7 cut to a char, so each byte depends on its position, and a shifted or
        // shortened read would show.
        for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 7));
        return p;
    }
    fs::path dir;
};

TEST_F(WholeFileTest, ReadsFilesUpToTheLimitAndLeavesLongerOnesUnread) {
    struct Case {
        std::size_t size, limit;
        WholeFile want;
    };
    // The limit is inclusive: a size equal to the limit is Ok, and one byte over is TooLong. An
    // empty file is Ok.
    for (const Case c : {Case{0, 10, WholeFile::Ok}, Case{10, 10, WholeFile::Ok}, Case{11, 10, WholeFile::TooLong},
                         Case{5000, 4999, WholeFile::TooLong}, Case{5000, 100000, WholeFile::Ok}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        const std::string p = Write("f.bin", c.size);
        // out starts as three 9s and length as -7, so the test sees that read_whole_file replaces
        // both on every outcome.
        std::vector<unsigned char> out(3, 9);
        long length = -7;
        EXPECT_EQ(read_whole_file(p, c.limit, out, &length), c.want);
        // length gives the file's size even when the file is too long to read.
        EXPECT_EQ(length, static_cast<long>(c.size));
        if (c.want == WholeFile::Ok) {
            ASSERT_EQ(out.size(), c.size);
            for (std::size_t i = 0; i < c.size; ++i) ASSERT_EQ(out[i], static_cast<unsigned char>(i * 7)) << i;
        } else {
            // A file that is too long leaves out empty, not partly filled.
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST_F(WholeFileTest, OnlyRegularFilesAreOpened) {
    const std::string pipe = (dir / "pipe").string();
    // A named pipe, readable and writable by its owner.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    // A pipe without a writer would block an open for ever.
    for (const std::string& p : {pipe, (dir / "folder").string(), (dir / "missing").string()}) {
        std::vector<unsigned char> out(3, 9);
        long length = 5;
        // The pipe, the folder and the missing path all give CannotOpen, with out emptied and
        // length set to -1.
        EXPECT_EQ(read_whole_file(p, 1000, out, &length), WholeFile::CannotOpen) << p;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(length, -1);
    }
}

}  // namespace
