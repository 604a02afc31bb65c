// Where Help finds the user guide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/help_file.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with HVK_R4_GUIDE unset and a "lookup" folder under platform::data_root();
// nothing removes that folder, so the folders the tests make there stay between tests.
class GuideLookup : public ::testing::Test {
protected:
    // The variable is cleared first because two tests set it and never restore it; left set,
    // guide_folders would give one folder in whatever test runs next.
    void SetUp() override {
        ::unsetenv("HVK_R4_GUIDE");
        base = fs::path(platform::data_root()) / "lookup";
        fs::create_directories(base);
    }
    // A folder with or without a contents page.
    std::string Folder(const std::string& name, bool with_index) {
        const fs::path dir = base / name;
        fs::create_directories(dir);
        // The folder is made either way, so a folder made with with_index false exists but has no
        // contents page.
        if (with_index) std::ofstream(dir / "index.html") << "<html></html>";
        return dir.string();
    }
    fs::path base;
};

TEST_F(GuideLookup, InstalledGuideThenSourceTreeThenDataFolder) {
    const std::vector<std::string> folders = platform::guide_folders();
    ASSERT_EQ(folders.size(), 3u);
    const fs::path bin = platform::program_dir();
    ASSERT_FALSE(bin.empty());
    // The installed guide sits beside the program's folder, not inside it: a program_dir of
    // /usr/bin gives /usr/share/hvk_r4/guide.
    EXPECT_EQ(folders[0], (bin.parent_path() / "share" / "hvk_r4" / "guide").string());
    EXPECT_EQ(fs::path(folders[1]).filename(), "guide");
    // This needs a real index.html in the source tree's guide folder, so the test depends on where
    // it is built and run.
    EXPECT_TRUE(fs::is_regular_file(fs::path(folders[1]) / "index.html")) << "the source tree's guide: " << folders[1];
    EXPECT_EQ(folders[2], platform::data_root() + "/guide");
}

TEST_F(GuideLookup, EnvironmentNamesTheOnlyFolder) {
    ::setenv("HVK_R4_GUIDE", "/opt/guides/hvk", 1);
    // A set variable replaces the whole list; it is not put in front of the three usual folders.
    EXPECT_EQ(platform::guide_folders(), std::vector<std::string>{"/opt/guides/hvk"});
    // The page is returned although nothing is made at /opt/guides/hvk, so user_guide_page gives
    // the place looked at even when no page is there.
    EXPECT_EQ(platform::user_guide_page(), "/opt/guides/hvk/index.html") << "names the place looked at";
}

TEST_F(GuideLookup, FirstFolderWithAContentsPageWins) {
    const std::string none = Folder("none", false);
    const std::string first = Folder("first", true);
    const std::string second = Folder("second", true);
    const std::string missing = (base / "missing").string();
    EXPECT_EQ(platform::find_guide_page({missing, none, first, second}), first + "/index.html");
    EXPECT_EQ(platform::find_guide_page({second, first}), second + "/index.html");
    // No match and an empty list both give an empty string.
    EXPECT_EQ(platform::find_guide_page({missing, none}), "");
    EXPECT_EQ(platform::find_guide_page({}), "");
}

TEST_F(GuideLookup, ContentsPageMustBeAFile) {
    const std::string odd = Folder("odd", false);
    // A folder named index.html is not a contents page; only a regular file counts.
    fs::create_directories(fs::path(odd) / "index.html");
    EXPECT_EQ(platform::find_guide_page({odd}), "");
}

TEST_F(GuideLookup, GuideFoundThroughTheEnvironment) {
    const std::string mine = Folder("mine", true);
    ::setenv("HVK_R4_GUIDE", mine.c_str(), 1);
    EXPECT_EQ(platform::user_guide_page(), mine + "/index.html");
}

}  // namespace
