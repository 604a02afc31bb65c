// Reading a display file back: good files of other shapes are read, anything
// damaged or foreign is refused without touching the picture already held.
#include <cstring>

#include "display_support.h"

namespace {

using namespace display_test;

// A bottom-up (or top-down) 8-bit BMP of the given size, rows padded to 4 bytes.
std::vector<std::uint8_t> make_bmp(int width, int height, bool top_down = false, int colours = 0) {
    // Rows are padded to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8, so each row
    // carries three zero bytes after its pixels.
    const int stride = (width + 3) & ~3;
    // A colours of 0 means a full 256-entry palette, and 0 is also what goes into the header's
    // colour count at byte 46.
    const int ncol = colours ? colours : 256;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry; 256 colours give 54 + 1024 = 1078.
    const std::uint32_t offset = 54 + 4 * ncol;
    // The buffer starts zeroed, so every header field not set below, such as the compression word
    // at byte 30, reads as zero.
    std::vector<std::uint8_t> b(offset + static_cast<std::size_t>(stride) * height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A top-down file is marked by a negative height; the cast keeps its two's-complement bytes,
    // so -3 is written as 0xfffffffd.
    put32(22, static_cast<std::uint32_t>(top_down ? -height : height));
    b[26] = 1;
    b[28] = 8;
    put32(46, static_cast<std::uint32_t>(colours));
    // Entries are stored blue, green, red, so entry 3 reads back as red 7, green 252, blue 3.
    for (int i = 0; i < ncol; ++i) {
        b[54 + 4 * i] = static_cast<std::uint8_t>(i);            // blue
        b[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i);  // green
        b[54 + 4 * i + 2] = 7;                                   // red
    }
    // Pixel (x, y) of the picture, y from the top, holds x + 10 y.
    for (int y = 0; y < height; ++y) {
        // A bottom-up file stores the top row last: with height 3, picture row 0 lands in file row
        // 2.
        const int file_row = top_down ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) b[offset + static_cast<std::size_t>(file_row) * stride + x] = static_cast<std::uint8_t>(x + 10 * y);
    }
    return b;
}

using DisplayReader = DisplayTest;

TEST_F(DisplayReader, ReadsBottomUpTopDownAndPaddedRows) {
    for (bool top_down : {false, true}) {
        const std::string path = (root / "a.bmp").string();
        write_all(path, make_bmp(5, 3, top_down));
        platform::Dib dib;
        ASSERT_TRUE(read_display_bmp(path, dib)) << top_down;
        EXPECT_EQ(dib.width, 5);
        EXPECT_EQ(dib.height, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) EXPECT_EQ(dib.pixels[y * 5 + x], x + 10 * y) << x << "," << y;
        }
        EXPECT_EQ(dib.palette[3], (platform::Color{7, 252, 3}));
    }
}

// image_prepare writes the main display file, which is then read back and compared with the 16-bit
// plane it came from.
TEST_F(DisplayReader, ReadsBackWhatTheWriterWrote) {
    image_prepare();
    platform::Dib dib;
    ASSERT_TRUE(read_display_bmp(main_file(), dib));
    ASSERT_EQ(dib.width, 376);
    ASSERT_EQ(dib.height, 290);
    // Each shown pixel is the high byte of its sample, so a sample of 0x1234 shows as 0x12.
    for (int y : {0, 1, 145, 289}) EXPECT_EQ(dib.pixels[y * 376 + 17], image_int[y * 376 + 17] >> 8) << y;
    EXPECT_EQ(dib.palette[200], (platform::Color{200, 200, 200}));
}

// One named way of spoiling a good file, applied in place to a copy of its bytes.
struct Damage {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>&);
};

void set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The good file is 376 × 290 with 256 colours, 110118 bytes; the cuts fall inside the 54-byte
// headers, inside the palette ending at 1078, and one byte short of the last row; 377 columns need
// 380-byte rows the file lacks, and 0x80000000 is a height whose negation does not fit an int.
const Damage kDamage[] = {
    {"empty", [](auto& b) { b.clear(); }},
    {"header_cut", [](auto& b) { b.resize(40); }},
    {"palette_cut", [](auto& b) { b.resize(600); }},
    {"pixels_cut", [](auto& b) { b.resize(b.size() - 1); }},
    {"not_bmp", [](auto& b) { b[0] = 'P'; b[1] = 'K'; }},
    {"24_bit", [](auto& b) { b[28] = 24; }},
    {"compressed", [](auto& b) { b[30] = 1; }},
    {"two_planes", [](auto& b) { b[26] = 2; }},
    {"zero_width", [](auto& b) { set32(b, 18, 0); }},
    {"negative_width", [](auto& b) { set32(b, 18, static_cast<std::uint32_t>(-376)); }},
    {"huge_width", [](auto& b) { set32(b, 18, 0x7fffffff); }},
    {"huge_height", [](auto& b) { set32(b, 22, 0x40000000); }},
    {"most_negative_height", [](auto& b) { set32(b, 22, 0x80000000u); }},
    {"wider_than_file", [](auto& b) { set32(b, 18, 377); }},
    {"offset_past_end", [](auto& b) { set32(b, 10, 0xfffffff0u); }},
    {"offset_inside_palette", [](auto& b) { set32(b, 10, 100); }},
    {"too_many_colours", [](auto& b) { set32(b, 46, 257); }},
    {"info_size_huge", [](auto& b) { set32(b, 14, 0xffffff00u); }},
    {"info_size_small", [](auto& b) { set32(b, 14, 12); }},
};

// The picture is seeded with nine pixels of 42 so any partial change by a refused read shows up.
TEST_F(DisplayReader, RefusesDamagedAndForeignFilesAndKeepsTheOldPicture) {
    const auto good = make_bmp(376, 290);
    const std::string path = (root / "bad.bmp").string();
    for (const auto& d : kDamage) {
        // Each case spoils a fresh copy, so damages never add up.
        auto bytes = good;
        d.apply(bytes);
        write_all(path, bytes);
        platform::Dib dib;
        dib.width = 9;
        dib.height = 1;
        dib.pixels.assign(9, 42);
        EXPECT_FALSE(read_display_bmp(path, dib)) << d.name;
        EXPECT_EQ(dib.width, 9) << d.name;
        EXPECT_EQ(dib.pixels, std::vector<std::uint8_t>(9, 42)) << d.name;
    }
    platform::Dib dib;
    EXPECT_FALSE(read_display_bmp((root / "missing.bmp").string(), dib));
    EXPECT_FALSE(read_display_bmp(root.string(), dib)) << "a folder is not a picture";
}

}  // namespace
