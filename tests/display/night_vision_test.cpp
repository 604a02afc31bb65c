// Night vision as the observer uses it: switched on in one session, still on in
// the next, and a damaged preferences file never stands in the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/command_ids.h"
#include "support/scratch_dir.h"
#include "support/script_runner.h"

namespace {

// The colour of entry i of a display file's colour table (blue, green, red, 0).
struct Rgb {
    int r, g, b;
};
Rgb display_colour(const std::filesystem::path& bmp, int i) {
    std::ifstream f(bmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
    if (bytes.size() < at + 3) return {-1, -1, -1};
    return {static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at])};
}

TEST(NightVision, StaysOnAcrossRunsAndKeepsTheDisplayFilesColours) {
    const ScratchDir dir("hvk_night");
    const auto root = dir / "root";
    const ScriptRun first = run_script_in(dir / "one", root, "command " + std::to_string(CM_NIGHTVISION) + "\n");
    ASSERT_EQ(first.code, 0);
    EXPECT_TRUE(first.has(R"("event":"night-vision","on":true)"));
    std::ifstream prefs(root / "autosave" / "desktop.ini");
    std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("night_vision=1"), std::string::npos) << text;

    // The next session starts red. The display file keeps the picture's own
    // colours (the desktop draws them in reds, and a print or copy of the
    // picture is not red).
    const ScriptRun second = run_script_in(dir / "two", root, "wait 10\n");
    ASSERT_EQ(second.code, 0);
    EXPECT_TRUE(second.has(R"("event":"night-vision","on":true)"));
    EXPECT_FALSE(second.has(R"("event":"night-vision","on":false)"));
    const Rgb c = display_colour(root / "hvk_r4.bmp", 200);
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 200);
    EXPECT_EQ(c.b, 200);

    // Switched off again, the grey palette comes back.
    const ScriptRun third = run_script_in(dir / "three", root, "command " + std::to_string(CM_NIGHTVISION) + "\n");
    ASSERT_EQ(third.code, 0);
    EXPECT_TRUE(third.has(R"("event":"night-vision","on":false)"));
    const Rgb g = display_colour(root / "hvk_r4.bmp", 200);
    EXPECT_EQ(g.r, 200);
    EXPECT_EQ(g.g, 200);
    EXPECT_EQ(g.b, 200);
}

TEST(NightVision, DamagedPreferencesAreIgnoredWithoutABox) {
    const ScratchDir dir("hvk_night");
    const auto root = dir / "root";
    std::filesystem::create_directories(root / "autosave");
    std::ofstream(root / "autosave" / "desktop.ini", std::ios::binary) << std::string("\x01\xff night_vision", 14);
    const ScriptRun r = run_script_in(dir / "run", root, "wait 10\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.has(R"("event":"box")"));
    EXPECT_TRUE(r.has(R"("event":"night-vision","on":false)"));
}

}  // namespace
