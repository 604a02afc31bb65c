// Star centroids on the main plane, the guide frame and the guider plane: the
// search box's bounds, the background threshold, the boxes shown, the tenths
// and the rounding, and the placement of the guide frame.
#include "guide/centroid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/state.h"
#include "guide/guide_settings.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "settings/settings.h"

namespace {

class Centroid : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        binned = 1;
        RZ_binned();
        // The flags the searches read, as no guiding run leaves them.
        guiding = tracking = selfguiding = 0;
        ignore_small = 0;
    }
    void TearDown() override { platform::install(nullptr); }

    // A plane of `level` everywhere, with room for the largest geometry.
    static std::vector<unsigned short> Flat(unsigned short level) {
        return std::vector<unsigned short>(kPlaneSamples, level);
    }
    static void Put(std::vector<unsigned short>& p, int stride, int x, int y, unsigned short v) {
        p[static_cast<std::size_t>(y) * stride + x] = v;
    }
    // The boxes shown, from the `since`-th on.
    std::vector<std::string> Boxes(std::size_t since = 0) const {
        auto all = backend.Events("box");
        all.erase(all.begin(), all.begin() + static_cast<long>(std::min(since, all.size())));
        return all;
    }
    // True when exactly one box was shown from the `since`-th on, with `text` and `caption`.
    bool OneBox(const char* text, const char* caption, std::size_t since = 0) const {
        const auto boxes = Boxes(since);
        return boxes.size() == 1 && boxes[0].find(text) != std::string::npos &&
               boxes[0].find(std::string("\"caption\":\"") + caption + "\"") != std::string::npos;
    }

    // A main-camera search as the guiding runs make it: 1 when it failed
    // (outside, overexposed), 0 otherwise; the shown centroid takes a found position.
    static int Search(int x, int y, const unsigned short* plane, int rad) {
        const ::Centroid c = find_centre(x, y, plane, rad);
        record_centre(c);
        return centre_failed(c) ? 1 : 0;
    }
    // The search's outcome, the shown centroid taking a found position.
    static CentroidStatus SearchStatus(int x, int y, const unsigned short* plane, int rad) {
        const ::Centroid c = find_centre(x, y, plane, rad);
        record_centre(c);
        return c.status;
    }
    // The same for the guider camera.
    static int GuiderSearch(int x, int y, const unsigned short* plane, int rad) {
        const ::Centroid c = guider_find_centre(x, y, plane, rad);
        record_guider_centre(c);
        return centre_failed(c) ? 1 : 0;
    }

    platform::headless::HeadlessBackend backend;
};

// Where the box may lie: touching each edge is accepted, one pixel beyond is not.
TEST_F(Centroid, BoxMustLieInsideThePlane) {
    const int rad = 8;
    struct Case {
        int x, y;
        bool inside;
    };
    const int W = width1, H = height1;
    const Case cases[] = {
        {rad, 100, true},          {rad - 1, 100, false},     {W - rad - 1, 100, true}, {W - rad, 100, false},
        {100, rad, true},          {100, rad - 1, false},     {100, H - rad - 1, true}, {100, H - rad, false},
        {-5, 100, false},          {100, 1 << 30, false},     {1 << 30, 1 << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.x << ", " << c.y);
        const std::size_t seen = Boxes().size();
        auto plane = Flat(1000);
        // A star at the box's centre wherever the box is inside.
        if (c.inside) Put(plane, W, c.x, c.y, 30000);
        xcent = ycent = -1;
        const int r = Search(c.x, c.y, plane.data(), rad);
        if (c.inside) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(xcent, c.x);
            EXPECT_EQ(ycent, c.y);
            EXPECT_TRUE(Boxes(seen).empty());
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(xcent, -1);
            EXPECT_TRUE(OneBox(kCentreOutside, kCentreCaption, seen)) << testing::PrintToString(Boxes(seen));
        }
    }
}

TEST_F(Centroid, RadiusBeyondTheWorkStorageIsRefused) {
    auto plane = Flat(1000);
    Put(plane, width1, 150, 150, 30000);
    EXPECT_EQ(Search(150, 150, plane.data(), kCentreMaxRadius), 0);
    EXPECT_EQ(xcent, 150);
    xcent = -1;
    EXPECT_EQ(Search(150, 150, plane.data(), kCentreMaxRadius + 1), 1);
    EXPECT_EQ(Search(150, 150, plane.data(), -1), 1);
    EXPECT_EQ(xcent, -1);
}

TEST_F(Centroid, UniformBoxFindsNothingAndKeepsThePreviousCentroid) {
    for (int self : {0, 1}) {
        SCOPED_TRACE(self ? "self-guiding" : "not self-guiding");
        const std::size_t seen = Boxes().size();
        selfguiding = self;
        auto plane = Flat(1000);   // background bin 62, threshold 1011
        xcent = 17, ycent = 23, xcentdec = 4, ycentdec = 5;
        EXPECT_EQ(SearchStatus(100, 100, plane.data(), 8), CentroidStatus::Nothing);
        EXPECT_EQ(Search(100, 100, plane.data(), 8), 0);
        EXPECT_EQ(xcent, 17);
        EXPECT_EQ(ycent, 23);
        EXPECT_EQ(xcentdec, 4);
        EXPECT_EQ(ycentdec, 5);
        const auto boxes = Boxes(seen);
        if (self) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_NE(boxes[0].find(kCentreNothing), std::string::npos);
            EXPECT_NE(boxes[0].find(kCentreCaption), std::string::npos);
        }
    }
    // Just above the threshold there is something to centre on.
    selfguiding = 0;
    auto plane = Flat(1000);
    Put(plane, width1, 103, 98, 1012);
    EXPECT_EQ(Search(100, 100, plane.data(), 8), 0);
    EXPECT_EQ(xcent, 103);
    EXPECT_EQ(ycent, 98);
}

TEST_F(Centroid, SaturatedBoxIsOverexposed) {
    struct Case {
        unsigned short background, peak;
        bool overexposed;
    };
    const Case cases[] = {
        {64000, 65100, true},    // bin 4000: threshold 65280, above the peak
        {65520, 65520, true},    // bin 4095: threshold 65520, equal to the peak
        {63750, 65010, true},    // bin 3984: threshold 65018
        {60000, 61000, false},   // bin 3750: threshold about 61200 but peak under 65000: nothing found
        {65520, 65535, false},   // threshold 65520 below the peak: a centroid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << " / " << c.peak);
        const std::size_t seen = Boxes().size();
        auto plane = Flat(c.background);
        Put(plane, width1, 104, 100, c.peak);
        xcent = -1;
        const int r = Search(100, 100, plane.data(), 8);
        if (c.overexposed) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(xcent, -1);
            EXPECT_TRUE(OneBox(kCentreOverexposed, kCentreCaption, seen));
        } else {
            EXPECT_EQ(r, 0);
        }
    }
}

// A single bright pixel at box column c weighs w against the accumulators'
// starting 1: xfloat = (1 + w·c) / (1 + w), just under c for c ≥ 2.
TEST_F(Centroid, SingleBrightPixelGivesTenthsOrRounds) {
    const int rad = 8, x0 = 100 - rad, y0 = 120 - rad;
    for (int tenths : {1, 0}) {
        for (int c : {0, 1, 2, 5, 9, 16}) {
            const int r = 16 - c;
            SCOPED_TRACE(testing::Message() << (tenths ? "tenths" : "rounded") << " column " << c << " row " << r);
            selfguiding = tenths;
            auto plane = Flat(1000);
            Put(plane, width1, x0 + c, y0 + r, 30000);
            ASSERT_EQ(Search(100, 120, plane.data(), rad), 0);
            auto expect = [&](int cell, int got, int dec) {
                if (!tenths) {
                    EXPECT_EQ(got, cell);
                    EXPECT_EQ(dec, 0);
                } else if (cell >= 2) {
                    EXPECT_EQ(got, cell - 1);
                    EXPECT_EQ(dec, 9);
                } else {
                    EXPECT_EQ(got, cell);   // 1/(1 + w) is 0.0…; (1 + w)/(1 + w) is 1
                    EXPECT_EQ(dec, 0);
                }
            };
            expect(c, xcent - x0, xcentdec);
            expect(r, ycent - y0, ycentdec);
        }
    }
}

TEST_F(Centroid, IgnoreSmallRoundsEvenWhenSelfGuiding) {
    selfguiding = 1;
    ignore_small = 1;
    auto plane = Flat(1000);
    Put(plane, width1, 105, 117, 30000);
    ASSERT_EQ(Search(100, 120, plane.data(), 8), 0);
    EXPECT_EQ(xcent, 105);
    EXPECT_EQ(ycent, 117);
    EXPECT_EQ(xcentdec, 0);
}

// A star spread over two pixels lands between them, at the brightness-weighted place.
TEST_F(Centroid, TwoPixelStarLandsBetweenItsPixels) {
    selfguiding = 1;
    auto plane = Flat(1000);
    Put(plane, width1, 100, 100, 20000);
    Put(plane, width1, 101, 100, 20000);
    ASSERT_EQ(Search(100, 100, plane.data(), 8), 0);
    EXPECT_EQ(xcent, 100);
    EXPECT_EQ(xcentdec, 4);   // 100.5 less the accumulators' start of 1
    EXPECT_EQ(ycent, 99);
    EXPECT_EQ(ycentdec, 9);
}

TEST_F(Centroid, DimUniformBoxGivesBoxOriginPlusOne) {
    for (unsigned short level : {15, 511, 735}) {
        for (int tenths : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (tenths ? " tenths" : " rounded"));
            selfguiding = tenths;
            auto plane = Flat(level);
            ASSERT_EQ(SearchStatus(60, 70, plane.data(), 9), CentroidStatus::Found);
            EXPECT_EQ(xcent, 60 - 9 + 1);
            EXPECT_EQ(ycent, 70 - 9 + 1);
            EXPECT_EQ(xcentdec, 0);
            EXPECT_EQ(ycentdec, 0);
        }
    }
}

// While guiding or tracking the plane is the 128 × 128 guide frame, whatever width1 says.
TEST_F(Centroid, GuideFrameUsesRowStride128) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "guiding" : "tracking");
        const std::size_t seen = Boxes().size();
        guiding = mode;
        tracking = !mode;
        auto plane = Flat(1000);
        Put(plane, 128, 40, 50, 30000);
        ASSERT_EQ(Search(42, 47, plane.data(), 8), 0);
        if (mode) {   // guiding: tenths
            EXPECT_EQ(xcent, 39);
            EXPECT_EQ(xcentdec, 9);
            EXPECT_EQ(ycent, 49);
            EXPECT_EQ(ycentdec, 9);
        } else {
            EXPECT_EQ(xcent, 40);
            EXPECT_EQ(ycent, 50);
        }
        // The frame ends at column 127, though the binned plane is 376 wide.
        EXPECT_EQ(Search(119, 50, plane.data(), 8), 0);
        EXPECT_TRUE(OneBox(kCentreNothing, kCentreCaption, seen));
        EXPECT_EQ(Search(120, 50, plane.data(), 8), 1);
        EXPECT_TRUE(OneBox(kCentreOutside, kCentreCaption, seen + 1));
    }
}

// ---- Guider camera ----

class GuiderCentroid : public Centroid {
protected:
    static std::vector<unsigned short> GuiderFlat(unsigned short level) {
        return std::vector<unsigned short>(kGuiderSamples, level);
    }
    // Sets the guider centroid shown, as a search that found it would.
    static void ShowGuider(StarPos at) {
        ::Centroid c;
        c.status = CentroidStatus::Found;
        c.x = at.x;
        c.y = at.y;
        c.xdec = at.xdec;
        c.ydec = at.ydec;
        record_guider_centre(c);
    }
    static StarPos G() { return shown_guider_centre(); }
};

TEST_F(GuiderCentroid, BoxMustLieInsideTheGuiderPlane) {
    auto plane = GuiderFlat(1000);
    Put(plane, kGuiderWidth, 491, 281, 30000);
    EXPECT_EQ(GuiderSearch(491, 281, plane.data(), 8), 0);
    EXPECT_EQ(G().x, 490);
    EXPECT_EQ(G().xdec, 9);
    EXPECT_TRUE(Boxes().empty());
    ShowGuider({-1, 0});
    EXPECT_EQ(GuiderSearch(492, 100, plane.data(), 8), 1);
    EXPECT_EQ(GuiderSearch(100, 7, plane.data(), 8), 1);
    EXPECT_EQ(G().x, -1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find(kCentreOutside), std::string::npos);
    EXPECT_NE(boxes[0].find("\"caption\":\"HVK_Q4_USB  - Find Centre\""), std::string::npos);
}

TEST_F(GuiderCentroid, EmptyBoxGivesOriginPlusOneWithoutABox) {
    // 1000: nothing above the threshold 1031. 65535: bin 4095 would give a
    // threshold past 16 bits; it is limited to 65535, so again nothing stands out.
    for (unsigned short level : {1000, 65535}) {
        SCOPED_TRACE(level);
        auto plane = GuiderFlat(level);
        Put(plane, kGuiderWidth, 205, 150, static_cast<unsigned short>(level - 900));
        ShowGuider({0, 0, 7, 7});
        EXPECT_EQ(GuiderSearch(200, 150, plane.data(), 10), 0);
        EXPECT_EQ(G().x, 200 - 10 + 1);
        EXPECT_EQ(G().y, 150 - 10 + 1);
        EXPECT_EQ(G().xdec, 0);
        EXPECT_EQ(G().ydec, 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

// Two lit pixels at box columns 3 and 9 of one row: below a peak of 17000 each
// excess over the threshold is multiplied by 4 (and 16384 or more becomes
// 65535); from 17000 on the excesses are used as they are.
TEST_F(GuiderCentroid, FaintStarsAreBrightenedFourfold) {
    struct Case {
        unsigned short left, right;   // samples over a background of 0 (threshold 0)
        long wl, wr;                  // their scaled values
    };
    const Case cases[] = {
        {8000, 16500, 32000, 65535},  // faint: ×4, the brighter clipped
        {4000, 12000, 16000, 48000},  // faint: ×4
        {8000, 17500, 8000, 17500},   // bright: as they are
    };
    const int rad = 6, n = 2 * rad + 1, x0 = 300 - rad, y0 = 200 - rad;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        auto plane = GuiderFlat(0);
        Put(plane, kGuiderWidth, x0 + 3, y0 + 4, c.left);
        Put(plane, kGuiderWidth, x0 + 9, y0 + 4, c.right);
        ASSERT_EQ(GuiderSearch(300, 200, plane.data(), rad), 0);
        const long avg = (c.wl + c.wr) / (n * n);
        const long a = 1 + (c.wl - avg) + (c.wr - avg);
        const double xf = static_cast<double>(1 + 3 * (c.wl - avg) + 9 * (c.wr - avg)) / a;
        const double yf = static_cast<double>(1 + 4 * (c.wl - avg) + 4 * (c.wr - avg)) / a;
        EXPECT_EQ(G().x - x0, static_cast<int>(xf));
        EXPECT_EQ(G().xdec, static_cast<int>(xf * 10) - 10 * static_cast<int>(xf));
        EXPECT_EQ(G().y - y0, static_cast<int>(yf));
        EXPECT_EQ(G().ydec, static_cast<int>(yf * 10) - 10 * static_cast<int>(yf));
    }
}

TEST_F(GuiderCentroid, GuiderSearchIgnoresTheMainPlaneFlags) {
    guiding = 1;
    tracking = 1;
    auto plane = GuiderFlat(1000);
    Put(plane, kGuiderWidth, 400, 250, 40000);
    ASSERT_EQ(GuiderSearch(398, 252, plane.data(), 8), 0);
    EXPECT_EQ(G().x, 399);
    EXPECT_EQ(G().xdec, 9);
    EXPECT_EQ(G().y, 249);
    EXPECT_EQ(G().ydec, 9);
}

// ---- Guide frame ----

TEST_F(Centroid, GuideFramePlacement) {
    struct Case {
        int pick_x, pick_y;
        int focus_x, focus_y;
        int star_x, star_y;   // in the frame, before the alignment corrections
    };
    const Case cases[] = {
        {700, 100, 624, 0, 76, 50},   // right edge
        {30, 20, 0, 0, 30, 10},       // top-left corner
        {64, 130, 0, 1, 64, 64},      // column at the half width, row one past the half height
        {65, 128, 1, 0, 64, 64},
        {687, 300, 623, 86, 64, 64},
        {688, 452, 624, 162, 64, 64},
        {139, 278, 75, 75, 64, 64},
        {400, 560, 336, 162, 64, 118},
        {400, 451, 336, 161, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pick " << c.pick_x << ", " << c.pick_y);
        pick_xcent = c.pick_x;
        pick_ycent = c.pick_y;
        xcent = 11;
        ycent = 12;
        tracking = 0;
        const StarPos at = calc_guideframe();
        EXPECT_EQ(focus_x, c.focus_x);
        EXPECT_EQ(focus_y, c.focus_y);
        // The frame starts on an even column and a row that is a multiple of ten.
        EXPECT_EQ(at.x, c.star_x + c.focus_x % 2);
        EXPECT_EQ(at.y, c.star_y - c.focus_y % 10);
        EXPECT_EQ(at.xdec, 0);
        EXPECT_EQ(at.ydec, 0);
        // The shown centroid is saved and left to the caller.
        EXPECT_EQ(old_xcent, 11);
        EXPECT_EQ(old_ycent, 12);
        EXPECT_EQ(xcent, 11);
        EXPECT_EQ(ycent, 12);
        EXPECT_EQ(tracking, 1);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Centroid, GuideFrameAlignmentCorrections) {
    pick_xcent = 139;   // focus_x 75: one column to the right
    pick_ycent = 279;   // field row 139, focus_y 75: five rows up
    const StarPos at = calc_guideframe();
    EXPECT_EQ(at.x, 139 - 75 + 1);
    EXPECT_EQ(at.y, 139 - 75 - 5);
}

TEST_F(Centroid, GuideFrameDebugMessage) {
    Debug_Mode = 1;
    pick_xcent = 700;
    pick_ycent = 100;
    calc_guideframe();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("xcent=   76, ycent =    50, focus_x =   624, focus_y =     0,  xoffset =     0, "
                            "yoffset =     0"),
              std::string::npos)
        << boxes[0];
}

// The centroid found inside a guide frame is the one calc_guideframe predicted.
TEST_F(Centroid, StarIsFoundWhereTheGuideFramePutIt) {
    pick_xcent = 333;
    pick_ycent = 401;
    const StarPos at = calc_guideframe();
    // The camera's frame: field row of the star minus focus_y, column minus focus_x,
    // shifted as the camera's alignment shifts it.
    auto frame = Flat(1000);
    Put(frame, 128, at.x, at.y, 30000);
    ASSERT_EQ(tracking, 1);
    const ::Centroid c = find_centre(at.x, at.y, frame.data(), 8);
    ASSERT_EQ(c.status, CentroidStatus::Found);
    EXPECT_EQ(position_of(c), at);
}

}  // namespace
