// The headless DC paints what it records: lines, polylines, pens of a width,
// rectangles, bitmaps and off-screen bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_dc.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::headless::Canvas;
using platform::headless::RecordingDC;

// kBack matches none of the pen or brush colours, so Painted can tell touched pixels from
// untouched ones.
const Color kBack{1, 2, 3}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Scans rows in the outer loop, so points come out ordered by y and then by x, whatever direction
// they were drawn in.
std::vector<std::pair<int, int>> Painted(const Canvas& c, Color col) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (c.At(x, y) == col) out.emplace_back(x, y);
        }
    }
    return out;
}

TEST(HeadlessRaster, LinesCoverTheirPointsButNotTheEnd) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> points;
    };
    // A line paints its start and every point up to its end, but not the end itself: 1..4 paints x
    // 1, 2, 3; drawn upward from y 4 to 1 it paints 4, 3, 2, listed here in scan order; equal ends
    // paint nothing; from x −2 to 2 only 0 and 1 lie on the 6 × 6 canvas.
    const Case cases[] = {
        {"horizontal", 1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {"vertical up", 2, 4, 2, 1, {{2, 2}, {2, 3}, {2, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"empty", 3, 3, 3, 3, {}},
        {"clipped", -2, 0, 2, 0, {{0, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        RecordingDC dc(6, 6, kBack);
        dc.SelectPen(kRed, 1);
        dc.MoveTo(c.x0, c.y0);
        dc.LineTo(c.x1, c.y1);
        EXPECT_EQ(Painted(dc.image, kRed), c.points) << c.name;
        // The recorded op keeps the coordinates as given, even the ones that fall outside the
        // canvas.
        EXPECT_EQ(dc.ops.back(), "line " + std::to_string(c.x0) + " " + std::to_string(c.y0) + " " +
                                     std::to_string(c.x1) + " " + std::to_string(c.y1) + " #ff0000")
            << c.name;
    }
}

TEST(HeadlessRaster, PolylineWidePenRectangleAndFill) {
    RecordingDC dc(10, 10, kBack);
    dc.SelectPen(kRed, 1);
    // Each segment leaves out its end point, so (2, 0) is painted as the start of the second
    // segment and (2, 2) is never painted: four pixels in all.
    dc.Polyline({{0, 0}, {2, 0}, {2, 2}});
    EXPECT_EQ(Painted(dc.image, kRed), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
    dc.SelectPen(kBlue, 3);
    dc.MoveTo(5, 5);
    dc.LineTo(6, 5);
    // The line from (5, 5) to (6, 5) covers only (5, 5), and a 3-wide pen paints it from 4 to 6 on
    // both axes.
    EXPECT_EQ(Painted(dc.image, kBlue).size(), 9u) << "one point widened to 3 × 3";
    EXPECT_EQ(dc.image.At(4, 4), kBlue);
    EXPECT_EQ(dc.image.At(6, 6), kBlue);
    dc.SelectPen(kRed, 1);
    dc.SelectBrush(kWhite);
    // Outline at the rect's edges in the pen, with right and bottom at 3 and 9, inside the
    // exclusive 4 and 10; the interior takes the brush, and column 4 is outside.
    dc.Rectangle(Rect{0, 6, 4, 10});
    EXPECT_EQ(dc.image.At(0, 6), kRed);
    EXPECT_EQ(dc.image.At(3, 9), kRed);
    EXPECT_EQ(dc.image.At(1, 7), kWhite);
    EXPECT_EQ(dc.image.At(2, 8), kWhite);
    EXPECT_EQ(dc.image.At(4, 8), kBack);
    // The fill reaches past the 10 × 10 canvas and is clipped to it; (7, 9) is left of the fill.
    dc.FillRect(Rect{8, 8, 20, 20}, kWhite);
    EXPECT_EQ(dc.image.At(9, 9), kWhite);
    EXPECT_EQ(dc.image.At(7, 9), kBack);
}

TEST(HeadlessRaster, OffScreenBitmapsAreCopiedWhole) {
    RecordingDC dc(8, 8, kBack);
    // A new bitmap starts white, as the checks on row 5 show after the copy.
    auto bmp = dc.CreateCompatibleBitmap(3, 2);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->width(), 3);
    EXPECT_EQ(bmp->height(), 2);
    bmp->dc().SelectPen(kRed, 1);
    bmp->dc().MoveTo(0, 1);
    // Paints y 1 for x 0..2, which lands on row 6 of the screen when copied to (4, 5).
    bmp->dc().LineTo(3, 1);
    dc.CopyBitmap(4, 5, *bmp);
    EXPECT_EQ(dc.ops.back(), "bitmap 4 5 3 2");
    for (int x = 4; x < 7; ++x) {
        EXPECT_EQ(dc.image.At(x, 5), kWhite) << x;
        EXPECT_EQ(dc.image.At(x, 6), kRed) << x;
    }
    // Just past the bitmap's width of 3 and its height of 2, so the copy covers x 4..6 and y 5..6
    // only.
    EXPECT_EQ(dc.image.At(7, 6), kBack);
    EXPECT_EQ(dc.image.At(4, 7), kBack);
    // A DC without a canvas records but paints nothing.
    RecordingDC bare;
    bare.CopyBitmap(0, 0, *bmp);
    EXPECT_EQ(bare.ops, std::vector<std::string>{"bitmap 0 0 3 2"});
    EXPECT_TRUE(bare.image.pixels.empty());
}

TEST(HeadlessRaster, BitmapsDrawThroughTheirPalette) {
    platform::Dib dib;
    dib.width = 2;
    dib.height = 2;
    // Pixels run row by row: (0,0)=0, (1,0)=1, (0,1)=1, (1,1)=0, each an index into the palette.
    dib.pixels = {0, 1, 1, 0};
    dib.palette[0] = kRed;
    dib.palette[1] = kBlue;
    RecordingDC dc(6, 6, kBack);
    dc.DrawDib(1, 1, dib);
    EXPECT_EQ(dc.image.At(1, 1), kRed);
    EXPECT_EQ(dc.image.At(2, 1), kBlue);
    EXPECT_EQ(dc.image.At(1, 2), kBlue);
    // A 2 × 2 bitmap stretched into 4 × 2 doubles each column and keeps the rows: x 0–1 take
    // source column 0 and x 2–3 take column 1, so (3, 5) shows source (1, 1), which is red.
    dc.StretchDib(Rect{0, 4, 4, 6}, dib);
    EXPECT_EQ(dc.image.At(0, 4), kRed);
    EXPECT_EQ(dc.image.At(1, 4), kRed);
    EXPECT_EQ(dc.image.At(2, 4), kBlue);
    EXPECT_EQ(dc.image.At(3, 5), kRed);
}

}  // namespace
