// Multiple exposures summed or averaged with star tracking (track_accumulate)
// and with profile matching (slew_accumulate): first frame, later frames,
// losing the star, the star search of the profile method, and clipping.
#include "calib/accumulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace {

using Plane = std::vector<unsigned short>;

struct Star {
    int x, y;
    int peak;   // above the background; half of it on the four neighbours, a quarter on the diagonals
};

// A frame of `background` plus a faint fixed pattern (below `pattern` counts)
// and stars, everything moved by (dx, dy): the sky as the drifting telescope shows it.
Plane Frame(int background, int pattern, const std::vector<Star>& stars, int dx = 0, int dy = 0) {
    Plane p(kPlaneSamples, 0);
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            const int m = pattern > 0 ? (((x - dx) * 7 + (y - dy) * 13) % pattern + pattern) % pattern : 0;
            p[y * width1 + x] = static_cast<unsigned short>(background + m);
        }
    }
    for (const Star& s : stars) {
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int share = (i == 0 ? 2 : 1) * (j == 0 ? 2 : 1);   // 4, 2 or 1 quarters
                const int x = s.x + dx + i, y = s.y + dy + j;
                unsigned short& v = p[y * width1 + x];
                v = static_cast<unsigned short>(std::min(65535, v + s.peak * share / 4));
            }
        }
    }
    return p;
}

class Accumulate : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        binned = 1;
        RZ_binned();
        total_images = 3;
    }
    void TearDown() override { platform::install(nullptr); }
    // Puts `frame` into the image plane as a new exposure and runs the accumulator.
    short Track(const Plane& frame) {
        std::copy_n(frame.begin(), kPlaneSamples, image_int);
        return track_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg);
    }
    short Slew(const Plane& frame) {
        std::copy_n(frame.begin(), kPlaneSamples, image_int);
        return slew_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg);
    }
    static unsigned short At(const unsigned short* p, int x, int y) { return p[y * width1 + x]; }
    static bool PlanesEqual(const unsigned short* a, const unsigned short* b) {
        return std::equal(a, a + intlength, b);
    }
    platform::headless::HeadlessBackend backend;
};

// ---- Star tracking ----

TEST_F(Accumulate, TrackFirstFrameTakesTheStarAsReference) {
    for (int geometry : {1, 0}) {
        SCOPED_TRACE(geometry ? "binned" : "full");
        binned = geometry;
        RZ_binned();
        orig_x = orig_y = 0;
        const Star star{geometry ? 150 : 300, geometry ? 100 : 200, 10000};
        const Plane f = Frame(1000, 40, {star});
        // The pick is in unbinned coordinates, a little off the star.
        xcent = 2 * 150 + 4;
        ycent = 2 * 100 - 3;
        ASSERT_EQ(Track(f), kAccumAdded);
        EXPECT_EQ(orig_x, star.x);
        EXPECT_EQ(orig_y, star.y);
        EXPECT_EQ(orig_max, At(f.data(), star.x, star.y));
        EXPECT_TRUE(PlanesEqual(image_int, f.data()));
        EXPECT_TRUE(PlanesEqual(trial_int, f.data()));
    }
}

TEST_F(Accumulate, TrackFirstFrameWithoutAStarFindsNoStar) {
    xcent = 300;
    ycent = 200;
    EXPECT_EQ(Track(Frame(1000, 0, {})), kAccumNoStar);
    EXPECT_EQ(orig_x, 0);
    xcent = 0;   // nothing picked: the search box lies outside the image
    ycent = 0;
    EXPECT_EQ(Track(Frame(1000, 0, {{150, 100, 9000}})), kAccumNoStar);
}

// The sum so far, shifted along with the star, is added to the new frame;
// where the source row or column is 0 or off the plane the new frame stays.
TEST_F(Accumulate, TrackLaterFrameAddsTheSumShiftedWithTheStar) {
    struct Drift {
        int dx, dy;
    };
    for (const Drift d : {Drift{3, -2}, Drift{-4, 5}, Drift{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "drift " << d.dx << ", " << d.dy);
        orig_x = orig_y = 0;
        xcent = 300;
        ycent = 200;
        const Plane f1 = Frame(1000, 40, {{150, 100, 10000}});
        const Plane f2 = Frame(1000, 40, {{150, 100, 10000}}, d.dx, d.dy);
        ASSERT_EQ(Track(f1), kAccumAdded);
        ASSERT_EQ(Track(f2), kAccumAdded);
        EXPECT_EQ(merge_x, 150 + d.dx);
        EXPECT_EQ(merge_y, 100 + d.dy);
        EXPECT_EQ(orig_x, merge_x);
        EXPECT_EQ(orig_y, merge_y);
        for (int y = 0; y < height1; ++y) {
            for (int x = 0; x < width1; ++x) {
                const int sy = y - d.dy, sx = x - d.dx;
                const bool source = sy > 0 && sy < height1 && sx > 0 && sx < width1;
                const int want = source ? std::min(65535, At(f2.data(), x, y) + At(f1.data(), sx, sy))
                                        : At(f2.data(), x, y);
                ASSERT_EQ(At(image_int, x, y), want) << "x " << x << " y " << y;
            }
        }
        EXPECT_TRUE(PlanesEqual(trial_int, image_int));
    }
}

// The star is lost when the sample at its centre leaves 0.3 … 3 times the first
// frame's; the sum so far then goes back to the image plane.
TEST_F(Accumulate, TrackLosesAStarWhosePeakChangesTooMuch) {
    const int background = 1000, first = 10000;
    const long v1 = background + first;
    for (double factor : {3.2, 2.9, 0.28, 0.32, 1.0}) {
        SCOPED_TRACE(factor);
        orig_x = orig_y = 0;
        xcent = 300;
        ycent = 200;
        const Plane f1 = Frame(background, 0, {{150, 100, first}});
        const int second = static_cast<int>(factor * v1) - background;
        const Plane f2 = Frame(background, 0, {{150, 100, second}}, 1, 1);
        ASSERT_EQ(Track(f1), kAccumAdded);
        const long v2 = background + second;
        const bool lost = v2 > 3 * v1 || v2 < 0.3 * v1;
        const short r = Track(f2);
        if (lost) {
            EXPECT_EQ(r, kAccumLost);
            EXPECT_TRUE(PlanesEqual(image_int, f1.data()));   // the previous sum on show
            EXPECT_TRUE(PlanesEqual(trial_int, f1.data()));
            EXPECT_EQ(orig_x, 150);
        } else {
            EXPECT_EQ(r, kAccumAdded);
            EXPECT_EQ(orig_x, 151);
        }
    }
}

TEST_F(Accumulate, TrackLosesAStarThatIsGone) {
    xcent = 300;
    ycent = 200;
    const Plane f1 = Frame(1000, 0, {{150, 100, 10000}});
    ASSERT_EQ(Track(f1), kAccumAdded);
    ASSERT_EQ(Track(Frame(1000, 0, {{150, 100, 10000}}, 30, 0)), kAccumLost);   // beyond the search box
    EXPECT_TRUE(PlanesEqual(image_int, f1.data()));
}

// ---- Profile matching ----

// The star search moves the 100-row window down ten rows at a time until its
// brightest sample reaches most_pop × 375; a star found at offset 30, or none,
// is no star.
TEST_F(Accumulate, SlewFirstFrameSearchesTheWindowForAStar) {
    struct Case {
        int row, peak;
        int offset;   // the last window offset tried
        short result;
    };
    // Background 1000: most_pop 3, so a window peak of 1125 is needed.
    const Case cases[] = {
        {150, 20000, 0, kAccumAdded}, {205, 20000, 10, kAccumAdded}, {215, 20000, 20, kAccumAdded},
        {225, 20000, 30, kAccumNoStar}, {240, 20000, 30, kAccumNoStar}, {150, 100, 30, kAccumNoStar},
        {150, 125, 0, kAccumAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " peak " << c.peak);
        orig_avg = 0;
        merge_y = -1;
        orig_x = orig_y = 7;
        EXPECT_EQ(Slew(Frame(1000, 0, {{250, c.row, c.peak}})), c.result);
        EXPECT_EQ(most_pop, 3);
        EXPECT_EQ(merge_y, c.offset);
        EXPECT_EQ(orig_avg, 1000);
        if (c.result == kAccumAdded) {
            EXPECT_EQ(orig_x, 0);
            EXPECT_EQ(orig_y, 0);
        }
        if (c.result == kAccumAdded && c.peak > 1280) {   // above the profiles' level (3 + 2) × 256
            // The reference profiles peak at the star's row and column.
            const long* row_peak = std::max_element(rowsum_1, rowsum_1 + kProfileSize);
            const long* col_peak = std::max_element(colsum_1, colsum_1 + kProfileSize);
            EXPECT_EQ(row_peak - rowsum_1, c.row - 100 - c.offset);
            EXPECT_EQ(col_peak - colsum_1, 250 - 200);
        }
    }
}

TEST_F(Accumulate, SlewLaterFrameIsShiftedBackOntoTheSum) {
    const Plane f1 = Frame(1000, 40, {{250, 150, 20000}, {230, 120, 8000}});
    const Plane f2 = Frame(1000, 40, {{250, 150, 20000}, {230, 120, 8000}}, 4, -3);
    ASSERT_EQ(Slew(f1), kAccumAdded);
    ASSERT_EQ(Slew(f2), kAccumAdded);
    EXPECT_EQ(orig_x, 4);
    EXPECT_EQ(orig_y, -3);
    EXPECT_TRUE(std::equal(rowsum_1, rowsum_1 + kProfileSize, rowsum_2));
    EXPECT_TRUE(std::equal(colsum_1, colsum_1 + kProfileSize, colsum_2));
    // The sum keeps the first frame's geometry: the sky appears twice over.
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            const int sy = y - 3, sx = x + 4;
            const bool source = sy > 0 && sy < height1 && sx > 0 && sx < width1;
            const int want = source ? std::min(65535, 2 * At(f1.data(), x, y)) : At(f1.data(), x, y);
            ASSERT_EQ(At(trial_int, x, y), want) << "x " << x << " y " << y;
        }
    }
    EXPECT_TRUE(PlanesEqual(image_int, trial_int));

    // A third frame drifting on adds at the accumulated drift.
    const Plane f3 = Frame(1000, 40, {{250, 150, 20000}, {230, 120, 8000}}, 6, -5);
    ASSERT_EQ(Slew(f3), kAccumAdded);
    EXPECT_EQ(orig_x, 6);
    EXPECT_EQ(orig_y, -5);
    EXPECT_EQ(At(trial_int, 100, 100), std::min(65535, 3 * At(f1.data(), 100, 100)));
    EXPECT_EQ(At(trial_int, 230, 120), std::min(65535, 3 * At(f1.data(), 230, 120)));
}

// Column profiles that hardly differ around no shift hold nothing to match.
TEST_F(Accumulate, SlewLosesTheMatchInAFeaturelessWindow) {
    const Plane f1 = Frame(100, 0, {});   // most_pop 0: any window passes the search
    ASSERT_EQ(Slew(f1), kAccumAdded);
    const Plane f2 = Frame(120, 0, {});
    EXPECT_EQ(Slew(f2), kAccumLost);
    EXPECT_TRUE(PlanesEqual(image_int, f1.data()));
    EXPECT_TRUE(PlanesEqual(trial_int, f1.data()));
}

// A first frame darker than one count on average still fixes the reference,
// so the next frame does not throw the sum away and start afresh.
TEST_F(Accumulate, SlewReferenceHoldsForADarkFirstFrame) {
    const Plane dark = Frame(0, 0, {});
    ASSERT_EQ(Slew(dark), kAccumAdded);
    EXPECT_EQ(orig_avg, 1);
    EXPECT_EQ(Slew(Frame(0, 0, {})), kAccumLost);
}

// ---- Both methods ----

// In averaging mode each frame enters divided by total_images: three frames of
// a constant 300 give 300 wherever they overlap.
TEST_F(Accumulate, AveragingThreeConstantFramesGivesTheConstant) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method ? "profiles" : "tracking");
        slew_sum_average = 1;
        orig_x = orig_y = 0;
        orig_avg = 0;
        xcent = 500;
        ycent = 300;
        for (int k = 0; k < 3; ++k) {
            const Plane f = Frame(300, 0, {{250, 150, 30000}}, k, -k);
            ASSERT_EQ(method ? Slew(f) : Track(f), kAccumAdded) << "frame " << k;
        }
        const int cx = method ? 250 : 252, cy = method ? 150 : 148;   // where the sum keeps the star
        // The frames overlap away from the edges the drift of (2, −2) uncovers.
        for (int y = 3; y < height1 - 3; ++y) {
            for (int x = 3; x < width1 - 3; ++x) {
                if (std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1) continue;
                ASSERT_EQ(At(image_int, x, y), 300) << "x " << x << " y " << y;
            }
        }
        EXPECT_NEAR(At(image_int, cx, cy), 30300, 2);
    }
}

TEST_F(Accumulate, AveragingWithNoImageCountAddsWholeFrames) {
    slew_sum_average = 1;
    total_images = 0;
    xcent = 300;
    ycent = 200;
    ASSERT_EQ(Track(Frame(300, 0, {{150, 100, 3000}})), kAccumAdded);
    ASSERT_EQ(Track(Frame(300, 0, {{150, 100, 3000}})), kAccumAdded);
    EXPECT_EQ(At(image_int, 50, 50), 600);
}

// Sums stop at 65535 instead of wrapping round.
TEST_F(Accumulate, SumsClipAt65535) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method ? "profiles" : "tracking");
        orig_x = orig_y = 0;
        orig_avg = 0;
        xcent = 500;
        ycent = 300;
        const Plane f = Frame(1000, 0, {{250, 150, 39000}});
        ASSERT_EQ(method ? Slew(f) : Track(f), kAccumAdded);
        ASSERT_EQ(method ? Slew(f) : Track(f), kAccumAdded);
        EXPECT_EQ(At(image_int, 250, 150), 65535);            // 2 × 40000
        EXPECT_EQ(At(image_int, 251, 150), 2 * (1000 + 19500));  // the neighbours still add
        EXPECT_EQ(At(image_int, 10, 10), 2000);
    }
}

TEST(AccumulateHistogram, MostPopularHighByteLowestOnATie) {
    binned = 1;
    RZ_binned();
    std::vector<unsigned short> p(kPlaneSamples, 0);
    for (long i = 0; i < intlength; ++i) p[i] = static_cast<unsigned short>(i % 2 ? 0x0280 : 0x01ff);
    accumulate_histogram(p.data());
    EXPECT_EQ(most_pop, 1);
    EXPECT_EQ(table[1], static_cast<unsigned>(intlength / 2));
    EXPECT_EQ(table[2], static_cast<unsigned>(intlength / 2));
}

}  // namespace
