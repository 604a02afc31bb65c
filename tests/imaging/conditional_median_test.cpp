/*
 * Checks that the fast conditional median filter matches a plain reference sample for sample,
 * across radii, powers and starting rows. Each case copies one source plane into two outputs, runs
 * both filters, and compares them. Inputs are simulator frames (binned 376 × 290 or full 752 ×
 * 580) or seeded random planes built to be hard on the selection. Edge tests cover a hot pixel,
 * which samples get written, float against double power, and the guider's 3 × 3 noise filter.
 */
#include "imaging/conditional_median.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "camera/readout.h"
#include "support/process_reference.h"
#include "support/sim_frames.h"

namespace {

// The median filter's power: tenths held as a float.
double power_of(int tenths) { return static_cast<float>(tenths * 0.1L); }

// A plane that stresses the selection: wide noise, long runs of equal values,
// zeros and saturated samples.
std::vector<unsigned short> rough_plane(int width, int height, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned short> p(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Half the draws land in the eight values 1000 to 1007, which gives long runs of ties; the
        // rest are a sixth each of zeros, saturated samples and full-range noise.
        switch (rng() % 6) {
            case 0: p[i] = static_cast<unsigned short>(rng()); break;
            case 1: p[i] = 0; break;
            case 2: p[i] = 65535; break;
            default: p[i] = static_cast<unsigned short>(1000 + rng() % 8); break;
        }
    }
    return p;
}

void expect_same_as_reference(const std::vector<unsigned short>& src, int width, int height, int first_row,
                              int radius, double power) {
    std::vector<unsigned short> fast = src, plain = src;
    conditional_median(src.data(), fast.data(), width, height, first_row, radius, power);
    reference::conditional_median(src.data(), plain.data(), width, height, first_row, radius, power);
    long replaced = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        // ASSERT stops at the first mismatch, so only one row and column is reported.
        ASSERT_EQ(fast[i], plain[i]) << "row " << i / width << " column " << i % width;
        replaced += fast[i] != src[i];
    }
    // Each case must exercise the replacing branch, or it proves little.
    if (power < 0.95) {
        EXPECT_GT(replaced, 0);
    }
}

struct Case {
    const char* frame;  // "binned", "full", "rough", "narrow"
    int radius, tenths, first_row;
};

class ConditionalMedian : public ::testing::TestWithParam<Case> {};

TEST_P(ConditionalMedian, EqualsThePlainRepeatedMaximumExtraction) {
    const Case c = GetParam();
    const std::string f = c.frame;
    int width = 376, height = 290;
    std::vector<unsigned short> src;
    if (f == "binned") {
        src = sim_frames::take(false);
    } else if (f == "full") {
        width = 752;
        height = 580;
        src = sim_frames::take(true);
    } else if (f == "narrow") {
        width = 37;
        height = 23;
        src = rough_plane(width, height, 7);
    } else {
        src = rough_plane(width, height, 11);
    }
    // Samples 4 and 5 lie in row 0, above every row written when filtering starts at row 10.
    if (c.first_row == 10) {  // the label signature on samples 4 and 5
        src[4] = 30;
        src[5] = 4;
    }
    expect_same_as_reference(src, width, height, c.first_row, c.radius, power_of(c.tenths));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ConditionalMedian,
    ::testing::Values(Case{"binned", 1, 6, 0}, Case{"binned", 2, 3, 10}, Case{"binned", 3, 1, 0},
                      Case{"full", 1, 6, 10}, Case{"full", 2, 6, 0}, Case{"full", 3, 6, 0},
                      Case{"full", 3, 10, 0}, Case{"rough", 1, 7, 0}, Case{"rough", 2, 9, 10},
                      Case{"rough", 3, 2, 0}, Case{"rough", 1, 1, 0}, Case{"narrow", 1, 6, 0},
                      Case{"narrow", 2, 5, 0}, Case{"narrow", 3, 7, 10}),
    [](const ::testing::TestParamInfo<Case>& i) {
        // Case{"binned", 2, 3, 10} is named "binned_r2_p3_from10".
        return std::string(i.param.frame) + "_r" + std::to_string(i.param.radius) + "_p" +
               std::to_string(i.param.tenths) + "_from" + std::to_string(i.param.first_row);
    });

TEST(ConditionalMedianEdges, HotPixelOnAFlatBackgroundBecomesTheBackground) {
    std::vector<unsigned short> src(376 * 290, 1000), dst = src;
    src[100 * 376 + 100] = 60000;
    // dst is copied again after the hot pixel is set, so the filter starts from the same plane it
    // reads.
    dst = src;
    // The 60000 sample must come out as 1000, the background around it, and no other sample may
    // change.
    conditional_median(src.data(), dst.data(), 376, 290, 0, 1, power_of(6));
    for (std::size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], 1000) << i;
}

TEST(ConditionalMedianEdges, WritesOnlyTheInterior) {
    const int w = 376, h = 290, r = 3;
    const std::vector<unsigned short> src = rough_plane(w, h, 3);
    std::vector<unsigned short> dst(src.size(), 7);
    conditional_median(src.data(), dst.data(), w, h, 10, r, power_of(1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With r = 3 and filtering from row 10, the written block is rows 13 to 286 and
            // columns 3 to 372; every sample outside it must keep its fill of 7.
            const bool inside = y >= 10 + r && y < h - r && x >= r && x < w - r;
            if (!inside) {
                ASSERT_EQ(dst[y * w + x], 7) << y << "," << x;
            }
        }
}

TEST(ConditionalMedianEdges, SixTenthsAsAFloatGivesTheSameLimitForEveryRange) {
    const double p = 0.6, pf = 0.6f;
    // Checking the truncated product for all 65536 values shows 0.6 and 0.6f never give a
    // different integer.
    for (int range = 0; range <= 65535; ++range) ASSERT_EQ(static_cast<int>(range * p), static_cast<int>(range * pf)) << range;
}

// The guider's 3 × 3 noise filter is the same operation at power 0.6, over
// the guider frame's interior; its border stays.
TEST(ConditionalMedianEdges, GuiderNoiseFilterIsTheRadiusOneMedianAtSixTenths) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<unsigned short> frame = rough_plane(kGuiderWidth, kGuiderHeight, seed);
        const std::vector<unsigned short> before = frame;
        std::vector<unsigned short> plain = frame, work(frame.size());
        reference::conditional_median(before.data(), plain.data(), kGuiderWidth, kGuiderHeight, 0, 1, 0.6);
        // The guider filter works in place with a scratch plane and must equal the reference run
        // from row 0 at radius 1.
        guider_noise_filter(frame.data(), work.data());
        ASSERT_EQ(frame, plain);
        // The float power of the median filter's dialog, and 0.6 in double,
        // give the same result.
        for (const double p : {power_of(6), 0.6}) {
            std::vector<unsigned short> other = before;
            // Both forms of six tenths must give the reference output exactly.
            conditional_median(before.data(), other.data(), kGuiderWidth, kGuiderHeight, 0, 1, p);
            ASSERT_EQ(other, plain) << p;
        }
    }
}

}  // namespace
