#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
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

// A cache (the display files) is replaced the same way, only not forced to
// the disk: new contents, the old permissions, no temporary left.
TEST_F(Replace, CacheFileIsReplacedLikeAnyOther) {
    std::ofstream(path) << "old picture";
    ::chmod(path.c_str(), 0640);
    for (const char* contents : {"first", "second refresh"}) {
        ReplaceFile f;
        ASSERT_TRUE(f.Open(path, false));
        ASSERT_TRUE(f.Write(contents, std::strlen(contents)));
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(Read(), contents);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no temporary left";
    {
        ReplaceFile f;
        ASSERT_TRUE(f.Open(path, false));
        ASSERT_TRUE(f.Write("half", 4));
    }
    EXPECT_EQ(Read(), "second refresh");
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

TEST_F(Replace, ExistingFileKeepsItsPermissions) {
    for (const auto mode : {fs::perms{0600}, fs::perms{0640}, fs::perms{0664}, fs::perms{0755}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
        ASSERT_TRUE(replace_file(path, "new", 3));
        EXPECT_EQ(Read(), "new");
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, mode);
    }
}

// A save through a symbolic link changes the file it points to and keeps the
// link, also when the link names its target relatively or through another link.
TEST_F(Replace, WritesThroughSymbolicLinksToTheirTarget) {
    fs::create_directories(dir / "real");
    const fs::path target = dir / "real" / "m31.fit";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms{0640});
    fs::create_symlink("real/m31.fit", dir / "link.fit");
    fs::create_symlink(dir / "link.fit", dir / "link2.fit");
    for (const char* name : {"link.fit", "link2.fit"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(replace_file((dir / name).string(), name, std::strlen(name)));
        EXPECT_TRUE(fs::is_symlink(dir / name));
        std::ifstream f(target, std::ios::binary);
        std::stringstream got;
        got << f.rdbuf();
        EXPECT_EQ(got.str(), name);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms{0640});
    }
    // A dangling link gets its target made; links that loop are refused.
    fs::create_symlink("new.fit", dir / "dangling.fit");
    ASSERT_TRUE(replace_file((dir / "dangling.fit").string(), "x", 1));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.fit"));
    EXPECT_TRUE(fs::is_regular_file(dir / "new.fit"));
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_FALSE(replace_file((dir / "loop1").string(), "x", 1));
    EXPECT_TRUE(fs::is_symlink(dir / "loop1"));
}

// A file the user may not change is not replaced, although its folder may be
// written: the failure names the file and "Permission denied". The superuser
// may write any file, so a file without write permission counts as read-only
// for it too.
TEST_F(Replace, FileTheUserMayNotWriteIsRefusedWithItsReason) {
    std::ofstream(path) << "old contents";
    fs::permissions(path, fs::perms{0444});
    EXPECT_FALSE(replace_file(path, "new", 3));
    EXPECT_EQ(last_file_failure(), path + ": Permission denied");
    EXPECT_EQ(Read(), "old contents");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms{0444});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no temporary left";
    EXPECT_TRUE(backend.Events("file-written").empty());

    // Only the superuser can keep another user's file owned by that user.
    if (::geteuid() == 0) {
        fs::permissions(path, fs::perms{0644});
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
        ASSERT_TRUE(replace_file(path, "new", 3)) << "the superuser may write a file with write permission";
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 12345u) << "the owner is kept";
        EXPECT_EQ(st.st_gid, 12345u);
        EXPECT_TRUE(last_file_failure().empty());
    }
}

TEST_F(Replace, FailureReasonNamesTheFile) {
    const std::string missing = (dir / "no such folder" / "x.fit").string();
    EXPECT_FALSE(replace_file(missing, "x", 1));
    EXPECT_EQ(last_file_failure(), missing + ": No such file or directory");
    ASSERT_TRUE(replace_file(path, "x", 1));
    EXPECT_TRUE(last_file_failure().empty()) << "a save that works leaves no reason behind";
}

}  // namespace
