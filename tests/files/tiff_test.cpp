// TIFF export: the bytes at the documented offsets, and the file read back by libtiff.
#include <tiffio.h>

#include <cstdint>

#include "files/tiff.h"
#include "file_test_support.h"

namespace {

using namespace files_test;
using Tiff = FilesTest;

// Little-endian: the byte at `at` is the low one. u32 joins two such halves.
unsigned u16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16; }

struct Geometry {
    bool binned;
    unsigned w, h, rows_per_strip;
    long size;
};
// Ten strips each: 290 / 10 = 29 and 580 / 10 = 58 rows. Sizes are 246 header bytes plus one byte
// a pixel, e.g. 246 + 376 × 290 = 109286.
const Geometry kGeometries[] = {{true, 376, 290, 29, 109286}, {false, 752, 580, 58, 436406}};

TEST_F(Tiff, BytesAtTheirOffsetsForBothGeometries) {
    for (const auto& g : kGeometries) {
        SCOPED_TRACE(g.w);
        set_geometry(g.binned);
        fill_plane(*image.fred3, 12);
        ASSERT_EQ(SaveTifFile(Path("x.tif"), *image.fred3), 0);
        const Bytes b = read_bytes(Path("x.tif"));
        ASSERT_EQ(static_cast<long>(b.size()), g.size);
        // "II" (little-endian), 42, first directory at offset 8, and 13 entries.
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 0x0D, 0}));
        struct Entry {
            unsigned tag, type;
            std::uint32_t count, value;
        };
        // 12-byte entries from offset 10. Where a value does not fit the entry, it is an offset:
        // strip offsets at 186, strip byte counts at 226, and the two resolution rationals at 170
        // and 178.
        const Entry expect[13] = {{254, 4, 1, 0},   {256, 3, 1, g.w},  {257, 3, 1, g.h},
                                  {258, 3, 1, 8},   {259, 3, 1, 1},    {262, 3, 1, 1},
                                  {273, 4, 10, 186}, {277, 3, 1, 1},   {278, 4, 1, g.rows_per_strip},
                                  {279, 3, 10, 226}, {282, 5, 1, 170}, {283, 5, 1, 178},
                                  {296, 3, 1, 3}};
        for (int i = 0; i < 13; ++i) {
            const std::size_t at = 10 + 12 * i;
            EXPECT_EQ(u16(b, at), expect[i].tag) << i;
            EXPECT_EQ(u16(b, at + 2), expect[i].type) << i;
            EXPECT_EQ(u32(b, at + 4), expect[i].count) << i;
            EXPECT_EQ(u32(b, at + 8), expect[i].value) << i;
        }
        // The next-directory offset follows the 13 entries: 10 + 13 × 12 = 166. It is 0, so there
        // is one image.
        EXPECT_EQ(u32(b, 166), 0u);
        // X resolution 510 / 6 = 85, then Y resolution 256 / 6 ≈ 42.667, the values libtiff reads
        // back below.
        EXPECT_EQ(u32(b, 170), 510u);
        EXPECT_EQ(u32(b, 174), 6u);
        EXPECT_EQ(u32(b, 178), 256u);
        EXPECT_EQ(u32(b, 182), 6u);
        // One byte per sample, so a strip is rows × width bytes. For binned frames that is 29 ×
        // 376 = 10904, and the second strip starts at 246 + 10904 = 11150.
        const std::uint32_t strip = g.rows_per_strip * g.w;
        for (unsigned k = 0; k < 10; ++k) {
            EXPECT_EQ(u32(b, 186 + 4 * k), 246 + k * strip) << k;
            EXPECT_EQ(u16(b, 226 + 2 * k), strip) << k;
        }
        // Pixel data starts at 246, and each byte is its sample's high byte.
        for (long i = 0; i < static_cast<long>(g.w) * g.h; ++i) ASSERT_EQ(b[246 + i], sample_at(i, 12) >> 8) << i;
    }
}

TEST_F(Tiff, SamplesBecomeTheirHighByte) {
    // The byte is v >> 8: 256 gives 1, 255 gives 0, and 32768 gives 128.
    const std::pair<unsigned short, unsigned char> cases[] = {{65535, 255}, {256, 1}, {255, 0}, {0, 0}, {32768, 128}};
    for (std::size_t i = 0; i < std::size(cases); ++i) image_int[i] = cases[i].first;
    ASSERT_EQ(SaveTifFile(Path("s.tif"), *image.fred3), 0);
    const Bytes b = read_bytes(Path("s.tif"));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(b[246 + i], cases[i].second) << i;
}

TEST_F(Tiff, LibtiffReadsTheImageBack) {
    for (const auto& g : kGeometries) {
        set_geometry(g.binned);
        fill_plane(*image.fred3, 13);
        ASSERT_EQ(SaveTifFile(Path("r.tif"), *image.fred3), 0);
        TIFF* t = TIFFOpen(Path("r.tif").c_str(), "r");
        ASSERT_NE(t, nullptr);
        std::uint32_t w = 0, h = 0, rps = 0;
        std::uint16_t bps = 0, spp = 0, comp = 0, photo = 0, unit = 0;
        float xres = 0, yres = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &comp);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
        TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rps);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
        EXPECT_EQ(w, g.w);
        EXPECT_EQ(h, g.h);
        EXPECT_EQ(bps, 8);
        EXPECT_EQ(spp, 1);
        EXPECT_EQ(comp, COMPRESSION_NONE);
        EXPECT_EQ(photo, PHOTOMETRIC_MINISBLACK);
        EXPECT_EQ(rps, g.rows_per_strip);
        EXPECT_EQ(TIFFNumberOfStrips(t), 10u);
        EXPECT_NEAR(xres, 85.0, 1e-4);
        EXPECT_NEAR(yres, 42.6667, 1e-3);
        EXPECT_EQ(unit, RESUNIT_CENTIMETER);
        std::vector<unsigned char> row(TIFFScanlineSize(t));
        long wrong = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            // TIFFReadScanline returns 1 on success.
            ASSERT_EQ(TIFFReadScanline(t, row.data(), y), 1);
            for (std::uint32_t x = 0; x < w; ++x) wrong += row[x] != (sample_at(static_cast<long>(y) * w + x, 13) >> 8);
        }
        EXPECT_EQ(wrong, 0);
        TIFFClose(t);
    }
}

TEST_F(Tiff, FailedWriteReportsOneAndGoodWriteReplaces) {
    // Any failed write returns 1.
    EXPECT_EQ(SaveTifFile(Path("missing folder/x.tif"), *image.fred3), 1);
    fs::create_directories(Path("folder.tif"));
    EXPECT_EQ(SaveTifFile(Path("folder.tif"), *image.fred3), 1) << "a folder cannot be replaced by a file";
    EXPECT_TRUE(fs::is_directory(Path("folder.tif")));
    write_bytes(Path("old.tif"), Bytes{9, 9});
    ASSERT_EQ(SaveTifFile(Path("old.tif"), *image.fred3), 0);
    // 109286 bytes, the binned size, replace the two old bytes.
    EXPECT_EQ(read_bytes(Path("old.tif")).size(), 109286u) << "an old file is replaced";
}

}  // namespace
