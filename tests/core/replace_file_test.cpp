#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/replace_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Replace : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        dir = scratch.path();
        path = (dir / "image.raw").string();
    }
    void TearDown() override { platform::install(nullptr); }
    std::string Read() {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    platform::headless::HeadlessBackend backend;
    ScratchDir scratch{"hvk_replace"};
    fs::path dir;
    std::string path;
};

TEST_F(Replace, CommitReplacesAndReportsTheFile) {
    std::ofstream(path) << "old contents";
    ASSERT_TRUE(replace_file(path, "new", 3));
    EXPECT_EQ(Read(), "new");
    EXPECT_NE(backend.Events("file-written").back().find("\"size\":3"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no temporary left";
}

TEST_F(Replace, AbandonedOrFailedWriteKeepsTheOldFile) {
    std::ofstream(path) << "old contents";
    {
        ReplaceFile f;
        ASSERT_TRUE(f.Open(path));
        ASSERT_TRUE(f.Write("half", 4));
        // Goes out of scope without Commit: the write is abandoned.
    }
    EXPECT_EQ(Read(), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);

    ReplaceFile f;
    EXPECT_FALSE(f.Open((dir / "no such folder" / "x.fit").string()));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Commit());
}

TEST_F(Replace, FailedRenameIsAFailureAndKeepsWhatWasThere) {
    fs::create_directories(dir / "taken");
    ReplaceFile f;
    ASSERT_TRUE(f.Open((dir / "taken").string()));
    ASSERT_TRUE(f.Write("data", 4));
    EXPECT_FALSE(f.Commit());
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
}

}  // namespace
