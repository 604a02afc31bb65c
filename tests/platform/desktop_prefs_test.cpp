// The desktop preferences file and where the main window opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/desktop_prefs.h"
#include "platform/paths.h"

namespace {

using platform::DesktopPrefs;
using platform::Rect;
using platform::WindowPlace;

// Parent folders are made first because the autosave folder may not exist yet in a fresh run;
// binary mode keeps "\r\n" and NUL bytes exactly as given, which the hand-written and damaged
// cases below depend on.
void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The preferences file sits in the same mapped folder as the autosave settings, so it is found
// wherever map_path sends that folder.
TEST(DesktopPrefs, LivesBesideTheSettingsFile) {
    EXPECT_EQ(platform::desktop_prefs_path(), platform::map_path("c:\\autosave\\desktop.ini"));
}

// Rect is left, top, right, bottom: {-20, 35, 980, 735} reads back as width 980 - (-20) = 1000 and
// height 735 - 35 = 700. Storing the place must not drop the unrelated night_vision key, and
// saving leaves no ".tmp" file behind.
TEST(DesktopPrefs, WindowPlaceRoundTripKeepsOtherKeys) {
    const std::string path = platform::desktop_prefs_path();
    // The test needs the file to be absent at the start; a missing file loads as empty preferences
    // with no saved place.
    ASSERT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(platform::saved_window_place(DesktopPrefs::load(path)).has_value());

    DesktopPrefs prefs;
    prefs.set("night_vision", "1");
    platform::store_window_place(prefs, WindowPlace{Rect{-20, 35, 980, 735}, true});
    ASSERT_TRUE(prefs.save(path)) << "the autosave folder is made when needed";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    const DesktopPrefs back = DesktopPrefs::load(path);
    EXPECT_FALSE(back.was_damaged());
    const auto place = platform::saved_window_place(back);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->rect.left, -20);
    EXPECT_EQ(place->rect.top, 35);
    EXPECT_EQ(place->rect.width(), 1000);
    EXPECT_EQ(place->rect.height(), 700);
    EXPECT_TRUE(place->maximized);
    EXPECT_EQ(back.get("night_vision"), "1");
}

// Loading skips "#" comments and blank lines and trims spaces and the "\r" of a CRLF ending. The
// place comes out as left 10 and bottom 20 + 600 = 620, and not maximized, since no such key is
// given.
TEST(DesktopPrefs, FileIsPlainKeyValueText) {
    const std::string path = platform::desktop_prefs_path();
    write_file(path, "# written by hand\n\n  window_x = 10 \r\nwindow_y=20\nwindow_width=800\nwindow_height=600\n");
    const DesktopPrefs prefs = DesktopPrefs::load(path);
    EXPECT_FALSE(prefs.was_damaged());
    const auto place = platform::saved_window_place(prefs);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->rect.left, 10);
    EXPECT_EQ(place->rect.bottom, 620);
    EXPECT_FALSE(place->maximized);

    ASSERT_TRUE(prefs.save(path));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each search includes the newline before the key, so the rewritten pair must start a line and
    // carry no spaces around "=".
    EXPECT_NE(text.find("\nwindow_x=10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nwindow_width=800\n"), std::string::npos) << text;
}

struct DamagedCase {
    const char* name;
    std::string bytes;
};

class DamagedPrefs : public ::testing::TestWithParam<DamagedCase> {};

// On damage the whole file is set aside, not just the bad line: window_x is gone even though its
// line was well formed, and only a later save writes a readable file again.
TEST_P(DamagedPrefs, AreIgnoredWithDefaultsAndRewritten) {
    const std::string path = platform::desktop_prefs_path();
    write_file(path, GetParam().bytes);
    DesktopPrefs prefs = DesktopPrefs::load(path);
    EXPECT_TRUE(prefs.was_damaged());
    EXPECT_FALSE(prefs.has("window_x"));
    EXPECT_FALSE(platform::saved_window_place(prefs).has_value());

    // The next save replaces the damaged file with a good one.
    platform::store_window_place(prefs, WindowPlace{Rect{0, 0, 800, 700}, false});
    ASSERT_TRUE(prefs.save(path));
    const DesktopPrefs again = DesktopPrefs::load(path);
    EXPECT_FALSE(again.was_damaged());
    EXPECT_TRUE(platform::saved_window_place(again).has_value());
}

// The four damages are a NUL byte with control bytes, a line without "=", a key with a space and
// "!", and a file of over 100000 bytes. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPrefs,
    ::testing::Values(
        DamagedCase{"Binary", std::string("window_x=1") + '\0' + "\x01\x02 window_y=2\n"},
        DamagedCase{"LineWithoutEquals", "window_x=1\nwindow_y 2\nwindow_width=900\nwindow_height=700\n"},
        DamagedCase{"KeyNotAName", "window_x=1\nWindow Y!=2\nwindow_width=900\nwindow_height=700\n"},
        DamagedCase{"FarTooLarge", "window_x=1\n" + std::string(100000, '#') + "\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct BadPlaceCase {
    const char* name;
    const char* text;
};

// These files load without damage, but their size values are not a clean number, are missing, are
// too small, are negative or are too large for an int, so no place is given.
class UnusablePlace : public ::testing::TestWithParam<BadPlaceCase> {};

// A readable file with a place that cannot be used: the window opens at its default place.
TEST_P(UnusablePlace, GivesNoSavedPlace) {
    const std::string path = platform::desktop_prefs_path();
    write_file(path, GetParam().text);
    const DesktopPrefs prefs = DesktopPrefs::load(path);
    EXPECT_FALSE(prefs.was_damaged());
    EXPECT_FALSE(platform::saved_window_place(prefs).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnusablePlace,
    ::testing::Values(BadPlaceCase{"NotANumber", "window_x=1\nwindow_y=2\nwindow_width=wide\nwindow_height=700\n"},
                      BadPlaceCase{"TrailingJunk", "window_x=1\nwindow_y=2\nwindow_width=900px\nwindow_height=700\n"},
                      BadPlaceCase{"Missing", "window_x=1\nwindow_y=2\nwindow_width=900\n"},
                      BadPlaceCase{"TooSmall", "window_x=1\nwindow_y=2\nwindow_width=100\nwindow_height=700\n"},
                      BadPlaceCase{"Negative", "window_x=1\nwindow_y=2\nwindow_width=-900\nwindow_height=700\n"},
                      BadPlaceCase{"Huge", "window_x=1\nwindow_y=2\nwindow_width=99999999999\nwindow_height=700\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct PlaceCase {
    const char* name;
    Rect available;
    std::optional<Rect> saved;
    Rect expected;
};

class MainWindowPlace : public ::testing::TestWithParam<PlaceCase> {};

// The wanted size is 760 by 680, and the saved place, when given, takes precedence over it.
TEST_P(MainWindowPlace, FollowsTheScreenAndTheSavedPlace) {
    const PlaceCase& c = GetParam();
    const Rect r = platform::place_main_window(c.available, 760, 680, c.saved);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// Worked cases: a panel at the top puts the window at y 32, bottom 32 + 680 = 712. An 800 by 600
// screen clamps the height to 600. A saved 800 by 700 place at (1000, -50) on a 1280-wide screen
// moves to left 1280 - 800 = 480 and top 0. A place lying wholly beyond 1920 falls back to the
// wanted size at the available origin, which for a second screen is x 1920.
INSTANTIATE_TEST_SUITE_P(
    Screens, MainWindowPlace,
    ::testing::Values(
        PlaceCase{"LargeScreenGivesTheWantedSize", {0, 0, 1920, 1050}, std::nullopt, {0, 0, 760, 680}},
        PlaceCase{"PanelAtTheTopMovesTheWindowDown", {0, 32, 1920, 1080}, std::nullopt, {0, 32, 760, 712}},
        PlaceCase{"SmallScreenClampsTheSize", {0, 0, 800, 600}, std::nullopt, {0, 0, 760, 600}},
        PlaceCase{"SavedPlaceIsTaken", {0, 0, 1920, 1050}, Rect{300, 200, 1300, 900}, {300, 200, 1300, 900}},
        PlaceCase{"SavedSmallerThanWantedStays", {0, 0, 1920, 1050}, Rect{10, 10, 410, 310}, {10, 10, 410, 310}},
        PlaceCase{"SavedPartlyOffIsMovedIn", {0, 0, 1280, 1000}, Rect{1000, -50, 1800, 650}, {480, 0, 1280, 700}},
        PlaceCase{"SavedLargerThanScreenIsShrunk", {0, 0, 1024, 700}, Rect{0, 0, 1600, 1200}, {0, 0, 1024, 700}},
        PlaceCase{"SavedOnAScreenNoLongerThere", {0, 0, 1920, 1050}, Rect{2500, 100, 3300, 800}, {0, 0, 760, 680}},
        PlaceCase{"SecondScreenToTheRight", {1920, 0, 3840, 1080}, std::nullopt, {1920, 0, 2680, 680}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
