// The guider display bitmap: its bytes at the documented offsets, the rows
// stored bottom-up, the palettes, and the file written in the data folder.
#include "guide/guider_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/state.h"
#include "platform/paths.h"

namespace {

// Assembles a little-endian 32-bit field from four bytes; the top byte is cast to unsigned before
// shifting by 24 so a byte of 0x80 or more cannot overflow a signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Each pixel byte is the sample's high byte, so a plane filled with 0x1234 must give 0x12
// everywhere after the header.
TEST(GuiderBitmap, APlaneOf0x1234GivesPixelBytes0x12) {
    std::vector<unsigned short> plane(kGuiderSamples, 0x1234);
    const auto b = guider_bmp_bytes(plane.data());
    // 14-byte file header + 40-byte info header + 256 four-byte palette entries = 1078, plus 500 ×
    // 290 one-byte pixels = 145000, gives 146078. Rows of 500 bytes are already a multiple of
    // four, so no row padding appears.
    ASSERT_EQ(b.size(), 146078u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 146078u);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 500u);
    EXPECT_EQ(le32(b, 22), 290u);
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 8);
    // Bytes 30 to 53 (compression, image size, resolution and colour counts) are expected to be
    // all zero.
    for (std::size_t i = 30; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
    for (std::size_t i = 1078; i < b.size(); ++i) ASSERT_EQ(b[i], 0x12) << i;
}

TEST(GuiderBitmap, RowsAreStoredBottomUp) {
    std::vector<unsigned short> plane(kGuiderSamples, 0);
    // Row y holds y << 8; for y above 255 the cast wraps, e.g. 289 << 8 = 73984 becomes 0x2100,
    // whose high byte 0x21 is 289 & 0xFF.
    for (int y = 0; y < kGuiderHeight; ++y)
        for (int x = 0; x < kGuiderWidth; ++x) plane[static_cast<std::size_t>(y) * 500 + x] = static_cast<unsigned short>(y << 8);
    const auto b = guider_bmp_bytes(plane.data());
    // A bottom-up bitmap stores plane row 289 first, so the first pixel byte carries 289's low
    // byte.
    EXPECT_EQ(b[1078], 289 & 0xFF);                 // first stored row: the plane's last
    EXPECT_EQ(b[1078 + 289 * 500], 0);              // last stored row: the plane's first
    // Stored row 100 is plane row 289 − 100 = 189, so any column of it, here 7, holds 189.
    EXPECT_EQ(b[1078 + 100 * 500 + 7], (289 - 100) & 0xFF);
}

struct PaletteCase {
    const char* name;
    int max_stretch_, focus_stretch_, stretch_palette_, colour_palette_, most_pop_;
    int index;
    platform::Color want;
};
class GuiderPalette : public ::testing::TestWithParam<PaletteCase> {};
// The palette is read from process-wide flags, so each case sets all five before building it; this
// keeps the result from depending on which case ran before.
TEST_P(GuiderPalette, EntryFollowsTheFlags) {
    const PaletteCase& c = GetParam();
    max_stretch = c.max_stretch_;
    focus_stretch = c.focus_stretch_;
    stretch_palette = c.stretch_palette_;
    colour_palette = c.colour_palette_;
    most_pop = c.most_pop_;
    platform::Color pal[256];
    guider_palette(pal);
    EXPECT_EQ(pal[c.index], c.want);
}
INSTANTIATE_TEST_SUITE_P(
    Table, GuiderPalette,
    ::testing::Values(PaletteCase{"Grey", 0, 16, 0, 0, 0, 77, {77, 77, 77}},
                      PaletteCase{"MaxStretchTimes16", 1, 12, 0, 0, 0, 10, {160, 160, 160}},
                      PaletteCase{"MaxStretchClamps", 1, 13, 0, 0, 0, 40, {255, 255, 255}},
                      PaletteCase{"MaxStretchStepTenHasNoFactor", 1, 10, 0, 0, 0, 40, {40, 40, 40}},
                      PaletteCase{"StretchBelowBackgroundIsBlack", 1, 12, 1, 0, 30, 30, {0, 0, 0}},
                      PaletteCase{"StretchAbove", 0, 16, 1, 0, 30, 31, {48, 48, 48}},
                      PaletteCase{"ColourIgnoresMaxStretch", 1, 12, 0, 1, 0, 100, {100, 39, 155 - ((155 * 155) >> 8)}},
                      PaletteCase{"ColourTopIsGrey", 0, 16, 0, 1, 0, 250, {250, 250, 250}}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(GuiderBitmap, WrittenInTheDataFolderAndReadBack) {
    std::vector<unsigned short> plane(kGuiderSamples, 0);
    // Only the high byte, 0xAB, reaches the bitmap, at plane row 3, column 4.
    plane[3 * 500 + 4] = 0xAB00;
    guider_imageptr = plane.data();
    // write_guider_bmp takes its samples from the global guider_imageptr, which is why that
    // pointer is set first; 0 is taken as success.
    ASSERT_EQ(write_guider_bmp(), 0);
    const std::string path = platform::map_path(kGuiderDisplayFile);
    EXPECT_EQ(std::filesystem::file_size(path), 146078u);
    platform::Dib dib;
    ASSERT_TRUE(load_guider_picture(dib));
    EXPECT_EQ(dib.width, 500);
    EXPECT_EQ(dib.height, 290);
    // The loaded picture is indexed in plane order (row 3 at 3 × 500), so loading undoes the
    // bottom-up storage; the neighbour left at 0 shows no other pixel picked up the value.
    EXPECT_EQ(dib.pixels[3 * 500 + 4], 0xAB);
    EXPECT_EQ(dib.pixels[3 * 500 + 5], 0);
    // Cleared so no later test reads through a pointer into this test's freed vector.
    guider_imageptr = nullptr;
}

}  // namespace
