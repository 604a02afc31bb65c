// The display file as other programs and the printer see it: five pixel
// layouts, the header at its offsets, the palettes and the maximum stretch.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/two_threads.h"
#include "display_support.h"

namespace {

using namespace display_test;

// Every sample's display value tells its row and column apart.
unsigned char pattern(long k) { return static_cast<unsigned char>((k * 7 + k / 13) & 0xff); }
// Puts pattern(k) in the high byte and k & 0xff in the low byte. The display value is the high
// byte, as rz_reference's p[k] >> 8 shows, so non-geo file rows can be compared with pattern(k).
void fill_pattern(unsigned short* plane) {
    for (long k = 0; k < kPlaneSamples; ++k) plane[k] = static_cast<unsigned short>(pattern(k) << 8 | (k & 0xff));
}

// One display layout: the flags to set, the expected file size, width and height, and whether it
// writes the focus file. Each size is the 1078-byte header and palette plus width × height, for
// example 1078 + 376 × 290 = 110118. Rows carry no padding because every width is a multiple of 4.
struct LayoutCase {
    const char* name;
    int binned, focus, geo, big;
    long size;
    int width, height;
    bool focus_file;
};

// GoogleTest uses this to print a failing case by its name instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class DisplayFile : public DisplayTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DisplayFile, HeaderPaletteAndRowsBottomUp) {
    const LayoutCase& c = GetParam();
    binned = c.binned;
    RZ_binned();
    focus_mode = c.focus;
    Geo = c.geo;
    Big = c.big;
    fill_pattern(image_int);
    // RZ_binned runs first so the focus, Geo and Big flags are applied to the geometry just
    // selected.
    image_prepare();   // no window: reduces and writes the file

    const auto bytes = read_all(c.focus_file ? focus_file() : main_file());
    ASSERT_EQ(static_cast<long>(bytes.size()), c.size);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // The header is little-endian: total size, zero reserved bytes and pixel offset 1078 (14 + 40
    // + 256 × 4) come first. They are followed by a 40-byte info header, width, height, 1 plane
    // and 8 bits per pixel.
    EXPECT_EQ(le32(bytes, 2), static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(le32(bytes, 6), 0u);
    EXPECT_EQ(le32(bytes, 10), 1078u);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(le32(bytes, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(le32(bytes, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(le16(bytes, 26), 1);
    EXPECT_EQ(le16(bytes, 28), 8);
    // Compression, image size, resolution and colour counts are all written as zero.
    for (int at = 30; at < 54; ++at) EXPECT_EQ(bytes[at], 0) << at;
    // Each of the 256 palette entries is blue, green, red and a zero byte, with all three colours
    // equal to the index.
    for (int i = 0; i < 256; ++i) {
        const std::size_t e = 54 + 4 * static_cast<std::size_t>(i);
        ASSERT_TRUE(bytes[e] == i && bytes[e + 1] == i && bytes[e + 2] == i && bytes[e + 3] == 0) << i;
    }
    // focussed is set only when the focus file is written.
    EXPECT_EQ(focussed, c.focus_file ? 1 : 0);

    // The first file row is the picture's last row, the last file row its first.
    auto file_row = [&](int r) { return bytes.data() + 1078 + static_cast<long>(r) * c.width; };
    // Builds the expected display row y. With Big, each 3 display rows come from 2 source rows (y
    // 0, 1, 2, 3 read rows 0, 1, 1, 2), and each 3 columns from source columns 2(x/3) to 2(x/3) +
    // 2, so columns 3, 4, 5 read 2, 3, 4.
    auto picture_row = [&](int y) {
        std::vector<unsigned char> row(static_cast<std::size_t>(c.width));
        for (int x = 0; x < c.width; ++x) {
            long k;
            if (c.big) {
                const int r = 2 * (y / 3) + (y % 3 == 0 ? 0 : 1);
                k = static_cast<long>(r) * 376 + 2 * (x / 3) + x % 3;
            } else {
                k = static_cast<long>(y) * c.width + x;
            }
            // In the RZ layout the expected bytes come from pixels_c instead of pattern(k).
            row[static_cast<std::size_t>(x)] = c.geo ? pixels_c[k] : pattern(k);
        }
        return row;
    };
    // Only the first two rows and the last are compared, enough to catch a missing bottom-up flip
    // or a row offset.
    for (int y : {0, 1, c.height - 1}) {
        const auto want = picture_row(y);
        EXPECT_EQ(0, std::memcmp(file_row(c.height - 1 - y), want.data(), want.size())) << "picture row " << y;
    }
}

// Sizes: focus 1078 + 128 × 128 = 17462; rz 1078 + 564 × 452 = 256006; big 1078 + 564 × 435 =
// 246418; full 1078 + 752 × 580 = 437238.
INSTANTIATE_TEST_SUITE_P(
    FiveLayouts, DisplayFile,
    ::testing::Values(LayoutCase{"focus", 1, 1, 0, 0, 17462, 128, 128, true},
                      LayoutCase{"binned", 1, 0, 0, 0, 110118, 376, 290, false},
                      LayoutCase{"rz", 1, 0, 1, 0, 256006, 564, 452, false},
                      LayoutCase{"big", 1, 0, 0, 1, 246418, 564, 435, false},
                      LayoutCase{"full", 0, 0, 0, 0, 437238, 752, 580, false}),
    [](const auto& p) { return std::string(p.param.name); });

using DisplayPipeline = DisplayTest;

// The RZ resampling as described: bilinear, all in single precision.
unsigned char rz_reference(const unsigned short* p, int i, int j) {
    // Scale factors from the current geometry. With the binned frame kx = 564 / 376 = 1.5, and ky
    // = 452 / 290, about 1.559.
    const float ky = 452.0f / height1f, kx = 564.0f / width1f;
    const float ry = static_cast<float>(i) / ky, rx = static_cast<float>(j) / kx;
    const int iy = static_cast<int>(ry), ix = static_cast<int>(rx);
    const float fy = ry - static_cast<float>(iy), fx = rx - static_cast<float>(ix);
    // At the last output row (i = 451) the lower row is the upper row, so nothing is read below
    // the plane.
    const long up = static_cast<long>(iy) * width1, lo = i == 451 ? up : up + width1;
    // At the last output column b equals a, so both rows blend the same pair. For j = 563, rx =
    // 563 / 1.5 ≈ 375.33 gives ix = 375, and a + 1 is column 0 of the next source row.
    const long a = up + ix, b = j == 563 ? a : lo + ix;
    auto v = [&](long k) { return static_cast<float>(p[k] >> 8); };
    // Horizontal blend within each row, then a vertical blend by fy. For example (0, 563): fx ≈
    // 0.333 with 40 and 200 gives about 93, which lies between the bounds checked below.
    const float top = v(a) + (v(a + 1) - v(a)) * fx, bottom = v(b) + (v(b + 1) - v(b)) * fx;
    const float val = top + (bottom - top) * fy;
    // Values at or above 256 are clamped to 255; anything lower is truncated, not rounded.
    return val >= 256.0f ? 255 : static_cast<unsigned char>(static_cast<int>(val));
}

TEST_F(DisplayPipeline, RzResamplingInterpolatesAndTakesTheNextRowAtTheRightEdge) {
    // Each row is one level, rows alternating 40 and 200: a column's value
    // changes only where the next row is mixed in.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = static_cast<unsigned short>(((k / 376) % 2 ? 200 : 40) << 8);
    // static keeps the 254928-byte output off the stack.
    static unsigned char out[564 * 452];
    // The zero and one arguments are passed the same way in each RZ test below.
    setup_image(image_int, out, 0, 1);
    const std::pair<int, int> points[] = {{0, 0}, {1, 1}, {3, 7}, {225, 300}, {451, 0}, {451, 562}, {100, 563}};
    for (auto [i, j] : points) EXPECT_EQ(out[i * 564 + j], rz_reference(image_int, i, j)) << i << "," << j;
    // Row 0 lies on source row 0: 40 across, except the last column, which
    // reaches a third of the way into source row 1 (200).
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[562], 40);
    EXPECT_GT(out[563], 40 + (200 - 40) / 4);
    EXPECT_LT(out[563], 40 + (200 - 40) / 2);
    // A row between source rows 0 and 1 blends them.
    EXPECT_GT(out[1 * 564 + 10], 40);
    EXPECT_LT(out[1 * 564 + 10], 200);
}

TEST_F(DisplayPipeline, RzResamplingMatchesTheDescriptionAtEveryPixel) {
    binned = 1;
    RZ_binned();
    // Noise over a gradient, so neighbouring samples and rows all differ.
    std::uint32_t seed = 7;
    for (long k = 0; k < kPlaneSamples; ++k) {
        // Linear congruential step. Its high half is added to a gradient so that neighbouring
        // samples differ.
        seed = seed * 1664525u + 1013904223u;
        image_int[k] = static_cast<unsigned short>((k * 11 + (seed >> 16)) & 0xffff);
    }
    // On one thread, and in two bands on two where the machine has them.
    const bool had_two = two_threads();
    // Both passes must give identical output, which checks that the two-band split leaves no seam
    // or gap.
    for (bool split : {false, true}) {
        set_two_threads(split);
        SCOPED_TRACE(split ? "two threads" : "one thread");
        static unsigned char out[564 * 452];
        // The output is cleared each pass, so a band the split pass missed would show as zeros.
        std::memset(out, 0, sizeof out);
        setup_image(image_int, out, 0, 1);
        for (int i = 0; i < 452; ++i)
            for (int j = 0; j < 564; ++j)
                ASSERT_EQ(out[i * 564 + j], rz_reference(image_int, i, j)) << i << "," << j;
    }
    // Restored by hand here, so an ASSERT failure inside the loop skips this call.
    set_two_threads(had_two);
}

TEST_F(DisplayPipeline, RzResamplingOfAFullScaleRampSaturatesAt255) {
    // 65535 >> 8 = 255, so the blend of equal samples is exactly 255 and must not wrap to 0.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = 65535;
    static unsigned char out[564 * 452];
    setup_image(image_int, out, 0, 1);
    for (long k = 0; k < 564 * 452; ++k) ASSERT_EQ(out[k], 255) << k;
}

TEST_F(DisplayPipeline, FiftyPercentEnlargementRepeatsRowsAndColumns) {
    Big = 1;
    fill_pattern(image_int);
    image_prepare();
    const auto bytes = read_all(main_file());
    ASSERT_EQ(bytes.size(), 246418u);
    // The file stores rows bottom-up, so display row y is file row 434 - y.
    auto shown = [&](int x, int y) { return bytes[1078 + static_cast<std::size_t>(434 - y) * 564 + x]; };
    for (int x = 0; x < 564; ++x) {
        // Display rows 1 and 2 both map to source row 1 under the three-rows-for-two rule.
        EXPECT_EQ(shown(x, 1), shown(x, 2)) << x;   // display rows 1 and 2 are both source row 1
        EXPECT_EQ(shown(x, 2), pixels_c[376 + 2 * (x / 3) + x % 3]) << x;
    }
    // Columns 0, 1, 2 are source columns 0, 1, 2; columns 3, 4, 5 are 2, 3, 4.
    EXPECT_EQ(shown(3, 0), pixels_c[2]);
    EXPECT_EQ(shown(5, 0), pixels_c[4]);
    // The last column shows the first pixel of the next source row.
    EXPECT_EQ(shown(563, 0), pixels_c[376]);
    EXPECT_EQ(shown(563, 3), pixels_c[3 * 376]);
}

TEST_F(DisplayPipeline, MaximumStretchCurveAndRemap) {
    static unsigned char buf[kPlaneSamples];
    // The first 109040 bytes cycle through 1 to 255, with 7 in place of 0, so the smallest value
    // is 1.
    for (std::size_t k = 0; k < 109040; ++k) buf[k] = static_cast<unsigned char>(k % 256 == 0 ? 7 : k % 256);
    const unsigned char min_pix = scan_min_pix(buf, 0);
    EXPECT_EQ(min_pix, 1);
    setup_stretched_bmp(buf, 0, min_pix, 25.0);
    unsigned short stretch_bmp_table[256] = {};
    build_stretch_bmp_table(stretch_bmp_table, 25.0);
    // These values follow 255 × 25x / (24x + 1) truncated: for k = 1, x = 1/255 gives about 22.85,
    // so 22.
    const unsigned short first[] = {0, 22, 42, 58, 72, 85};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(stretch_bmp_table[k], first[k]) << k;
    // For k = 254 the curve gives about 254.96, truncated to 254.
    EXPECT_EQ(stretch_bmp_table[254], 254);
    for (int k = 0; k < 255; ++k) {
        const long double x = k / 255.0L;
        EXPECT_NEAR(stretch_bmp_table[k], 255.0L * 25 * x / (x * 24 + 1), 1.0) << k;
    }
    // Each value v up to 252 becomes table[v - min_pix], so buf[1] = table[0] and buf[100] =
    // table[99].
    EXPECT_EQ(buf[1], stretch_bmp_table[0]);
    EXPECT_EQ(buf[100], stretch_bmp_table[99]);
    EXPECT_EQ(buf[252], stretch_bmp_table[251]);
    // 253, 254 and 255 are left as they are.
    EXPECT_EQ(buf[253], 253);
    EXPECT_EQ(buf[254], 254);
    EXPECT_EQ(buf[255], 255);
}

TEST_F(DisplayPipeline, MaximumStretchWithNothingBelow255BlackensAllButTheTop) {
    static unsigned char buf[kPlaneSamples];
    // One sample in three is 0, and index 0 falls on that pattern, yet scan_min_pix returns 255.
    // The checks show that zeros are not counted as the minimum.
    for (std::size_t k = 0; k < 109040; ++k) buf[k] = k % 3 ? 255 : 0;
    const unsigned char min_pix = scan_min_pix(buf, 0);
    EXPECT_EQ(min_pix, 255);
    for (int v = 0; v < 256; ++v) buf[v] = static_cast<unsigned char>(v);
    setup_stretched_bmp(buf, 0, min_pix, 25.0);
    // With min_pix 255 every value below 253 becomes 0, and the top three are kept.
    for (int v = 0; v < 253; ++v) ASSERT_EQ(buf[v], 0) << v;
    EXPECT_EQ(buf[253], 253);
    EXPECT_EQ(buf[254], 254);
    EXPECT_EQ(buf[255], 255);
}

TEST_F(DisplayPipeline, MaximumStretchIsAppliedToTheFileButNotToAFocusFrame) {
    max_stretch = 1;
    // Display values run from 10 to 73 along each row, so the smallest value in the frame is 10.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = static_cast<unsigned short>((k % 64 + 10) << 8);
    image_prepare();
    auto bytes = read_all(main_file());
    ASSERT_EQ(bytes.size(), 110118u);
    // The smallest value shown is 10: picture row 0, the last file row, has
    // 10 + x % 64 become table[x % 64].
    unsigned short stretch_bmp_table[256] = {};
    build_stretch_bmp_table(stretch_bmp_table, max_stretch_mult);
    // Start of the last file row, which holds picture row 0.
    const std::size_t last = 1078 + 289u * 376;
    for (int x = 0; x < 64; ++x) EXPECT_EQ(bytes[last + x], stretch_bmp_table[x] & 0xff) << x;

    focus_mode = 1;
    image_prepare();
    bytes = read_all(focus_file());
    ASSERT_EQ(bytes.size(), 17462u);
    // The sample at file row 127, column 5 shows 15, which is 10 + 5 with no stretch applied.
    EXPECT_EQ(bytes[1078 + 127u * 128 + 5], 15) << "the focus frame keeps its values";
}

TEST_F(DisplayPipeline, GammaPaletteFollowsTheBackgroundLevel) {
    int pal_table[256];
    // With background 0 the table starts at 0, jumps to 48 at 1, ends at 255 and never falls.
    build_pal_table(pal_table, 0);
    EXPECT_EQ(pal_table[0], 0);
    EXPECT_EQ(pal_table[1], 48);
    EXPECT_EQ(pal_table[255], 255);
    for (int i = 1; i < 256; ++i) EXPECT_GE(pal_table[i], pal_table[i - 1]) << i;
    build_pal_table(pal_table, 255);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pal_table[i], 0) << i;
    build_pal_table(pal_table, 100);
    // Background 100 moves the start of the curve: 100 maps to 0 and 101 to 48, as 0 and 1 do for
    // background 0.
    EXPECT_EQ(pal_table[100], 0);
    EXPECT_EQ(pal_table[101], 48);
}

TEST_F(DisplayPipeline, StretchPaletteInTheFileUsesTheBandsMostPopulatedValue) {
    stretch_palette = 1;
    // Every sample shows 30, so the most populated value must be 30.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = static_cast<unsigned short>(30 << 8);
    image_prepare();
    EXPECT_EQ(most_pop, 30);
    const auto bytes = read_all(main_file());
    ASSERT_EQ(bytes.size(), 110118u);
    int pal_table[256];
    build_pal_table(pal_table, 30);
    for (int i = 0; i < 256; ++i) {
        const std::size_t e = 54 + 4 * static_cast<std::size_t>(i);
        ASSERT_TRUE(bytes[e] == pal_table[i] && bytes[e + 1] == pal_table[i] && bytes[e + 2] == pal_table[i]) << i;
    }
    EXPECT_EQ(bytes[54 + 4 * 30], 0);
    // Palette entry 30 is black and 31 gets 48, the same step as background 0 moved up by 30.
    EXPECT_EQ(bytes[54 + 4 * 31], 48);
}

TEST_F(DisplayPipeline, ColourPaletteEntries) {
    colour_palette = 1;
    platform::Color pal[256];
    display_palette(pal);
    // Entries 0 to 240 are coloured (index 240 keeps red 240 but not green 240), while 241 to 255
    // are plain grey.
    EXPECT_EQ(pal[0], (platform::Color{0, 0, 1}));
    EXPECT_EQ(pal[128], (platform::Color{128, 64, 64}));
    EXPECT_EQ(pal[240].r, 240);
    EXPECT_NE(pal[240].g, 240);
    for (int k = 241; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        EXPECT_EQ(pal[k], (platform::Color{v, v, v})) << k;
    }
    // The maximum stretch alone leaves the colour index as it is.
    max_stretch = 1;
    most_pop = 200;
    platform::Color with_max[256];
    display_palette(with_max);
    // max_stretch alone does not change the colour palette.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(with_max[k], pal[k]) << k;
    // The stretch palette feeds the gamma curve into it: at and below the background, k = 0.
    stretch_palette = 1;
    display_palette(with_max);
    // Each entry k takes colour pal[pal_table[k]], so with background 200 every entry up to 200
    // takes pal[0].
    EXPECT_EQ(with_max[200], pal[0]);
    int pal_table[256];
    build_pal_table(pal_table, 200);
    EXPECT_EQ(with_max[201], pal[pal_table[201]]);
}

TEST_F(DisplayPipeline, MirrorTwiceRestoresAndKeepsTheLabelBand) {
    fill_pattern(image_int);
    static unsigned short before[kPlaneSamples];
    std::memcpy(before, image_int, sizeof before);
    mirror_image(image, trial);
    for (int y : {0, 150, 289}) {
        for (int x : {0, 1, 200, 375}) EXPECT_EQ(image_int[y * 376 + x], before[y * 376 + 375 - x]) << x << "," << y;
    }
    mirror_image(image, trial);
    // A second mirror must give back all 109040 samples exactly.
    EXPECT_EQ(0, std::memcmp(image_int, before, 109040 * sizeof(unsigned short)));

    // A labelled image: samples 4 and 5 sum to 34 and rows 0 … 9 keep the label.
    image_int[4] = 30;
    image_int[5] = 4;
    std::memcpy(before, image_int, sizeof before);
    mirror_image(image, trial);
    // With the label present, rows 0 to 9 stay put while row 10 onward is still reversed.
    EXPECT_EQ(0, std::memcmp(image_int, before, 10 * 376 * sizeof(unsigned short)));
    EXPECT_EQ(image_int[10 * 376], before[10 * 376 + 375]);
    mirror_image(image, trial);
    EXPECT_EQ(0, std::memcmp(image_int, before, 109040 * sizeof(unsigned short)));
}

TEST_F(DisplayPipeline, FullFrameMirrorUsesTheFullWidth) {
    // The full frame must be mirrored across 752 columns, so source column 741 lands at column 10.
    binned = 0;
    RZ_binned();
    fill_pattern(image_int);
    static unsigned short before[kPlaneSamples];
    std::memcpy(before, image_int, sizeof before);
    mirror_image(image, trial);
    EXPECT_EQ(image_int[579 * 752], before[579 * 752 + 751]);
    EXPECT_EQ(image_int[300 * 752 + 10], before[300 * 752 + 741]);
}

}  // namespace
