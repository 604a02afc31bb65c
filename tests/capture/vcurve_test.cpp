// The V-curve fit: the bottom of star size against focuser position, from
// exact, noisy and lopsided curves, and the outcomes that leave nothing to fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture/vcurve.h"

namespace {

// A V with its bottom at `best`, size `floor` there and a slope on each side,
// sampled at first, first + step, … (count points); `noise` is the largest
// relative error, spread over the points by a fixed pattern.
std::vector<FocusPoint> curve(double best, double floor, double slope_low, double slope_high, double first,
                              double step, int count, double noise = 0) {
    // Twelve fixed factors between -1 and 1 give the same noise on every run. Point i gets
    // pattern[i % 12], so noise at 0.05 changes a size by at most 5 per cent.
    static const double pattern[] = {0.7, -1.0, 0.2, 0.9, -0.4, -0.8, 1.0, -0.1, 0.5, -0.6, 0.3, -0.9};
    std::vector<FocusPoint> pts;
    for (int i = 0; i < count; ++i) {
        const double p = first + i * step;
        // The side of best on which the position lies picks the slope. d is the size the V alone
        // would give there.
        const double d = (p - best) * (p < best ? slope_low : slope_high);
        // The size is floor at best and nears the straight V far from it. For example, with floor
        // 2.5 and slope 0.004, a point 500 from best gives d = 2 and h = sqrt(6.25 + 4) ≈ 3.2.
        const double h = std::sqrt(floor * floor + d * d) * (1 + noise * pattern[i % 12]);
        pts.push_back({p, h});
    }
    return pts;
}

// Each case fits a sampled curve and checks the bottom's position and size. Exact curves must hit
// within 1 position unit and 0.01 in size, and noisy ones within wider limits.
TEST(VCurve, FindsTheBottom) {
    struct Case {
        const char* name;
        std::vector<FocusPoint> pts;
        double best, floor;
        double position_tolerance, size_tolerance;
    };
    // In the "far out" case the positions run from -500 to 6500 in steps of 1000. Only 5500 and
    // 6500 lie past the bottom at 5000.
    const Case cases[] = {
        {"symmetric, bottom between points", curve(300, 2.5, 0.004, 0.004, -2000, 500, 9), 300, 2.5, 1, 0.01},
        {"symmetric, bottom on a point", curve(0, 2.5, 0.004, 0.004, -2000, 500, 9), 0, 2.5, 1, 0.01},
        {"lopsided: one side twice as steep", curve(-400, 3.0, 0.003, 0.006, -2500, 500, 11), -400, 3.0, 1, 0.01},
        {"sharp V, little seeing", curve(120, 0.8, 0.01, 0.01, -1000, 250, 9), 120, 0.8, 1, 0.01},
        {"noise of 3 per cent", curve(250, 2.5, 0.004, 0.004, -2000, 500, 9, 0.03), 250, 2.5, 150, 0.25},
        {"noise of 5 per cent, many points", curve(-700, 2.5, 0.002, 0.002, -6000, 500, 23, 0.05), -700, 2.5, 250,
         0.4},
        {"far out on one side, few points on the other", curve(5000, 2.5, 0.004, 0.004, -500, 1000, 8), 5000, 2.5, 1,
         0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCurve v = fit_vcurve(c.pts);
        // When the fit fails, the message shows the status text with its edge.
        ASSERT_EQ(v.status, VCurveStatus::Fitted) << vcurve_text(v.status, v.edge);
        // A fitted curve has no text: vcurve_text gives nullptr for Fitted.
        EXPECT_EQ(vcurve_text(v.status), nullptr);
        EXPECT_NEAR(v.best_position, c.best, c.position_tolerance);
        EXPECT_NEAR(v.best_hfd, c.floor, c.size_tolerance);
        // The fitted curve passes near every point.
        for (const FocusPoint& p : c.pts) EXPECT_NEAR(v.hfd_at(p.position), p.hfd, 0.1 * p.hfd + 0.01);
        // The order of the points does not matter.
        std::vector<FocusPoint> shuffled(c.pts.rbegin(), c.pts.rend());
        // Reversing and then rotating by 3 leaves the points in neither rising nor falling order.
        // Every case has at least 8 points, so begin() + 3 stays in range.
        std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
        EXPECT_NEAR(fit_vcurve(shuffled).best_position, v.best_position, 1e-6);
    }
}

// Inputs from which no bottom can be fitted. Each must give its own status, its edge and the
// matching text constant.
TEST(VCurve, OutcomesWithNothingToFit) {
    struct Case {
        const char* name;
        std::vector<FocusPoint> pts;
        VCurveStatus status;
        int edge;
        const char* text;
    };
    std::vector<FocusPoint> with_bad = curve(0, 2.5, 0.004, 0.004, -1000, 500, 4);
    // With four good points, a size of zero and a NaN size, the fit still reports TooFewPoints. So
    // neither bad point counts, and this case matches the "four points" case.
    with_bad.push_back({600, 0.0});
    with_bad.push_back({700, std::nan("")});
    // "All at one position" has six points but one distinct position, and is still too few. The
    // bottom at 2800 lies between 2500 and 3000, the last two positions, and counts as at the high
    // edge. A curve that falls and then stays flat also gives the high edge. The peak case is
    // smallest at its first point, so it gives the low edge.
    const Case cases[] = {
        {"four points", curve(0, 2.5, 0.004, 0.004, -1000, 500, 4), VCurveStatus::TooFewPoints, 0, kVCurveTooFew},
        {"no point", {}, VCurveStatus::TooFewPoints, 0, kVCurveTooFew},
        {"unmeasured points do not count", with_bad, VCurveStatus::TooFewPoints, 0, kVCurveTooFew},
        {"all at one position", std::vector<FocusPoint>(6, FocusPoint{100, 3}), VCurveStatus::TooFewPoints, 0,
         kVCurveTooFew},
        {"bottom below the first position", curve(-3000, 2.5, 0.004, 0.004, -1000, 500, 9),
         VCurveStatus::MinimumAtEdge, -1, kVCurveEdgeLow},
        {"bottom beyond the last position", curve(4000, 2.5, 0.004, 0.004, -1000, 500, 9),
         VCurveStatus::MinimumAtEdge, 1, kVCurveEdgeHigh},
        {"bottom between the last two positions", curve(2800, 2.5, 0.004, 0.004, -1000, 500, 9),
         VCurveStatus::MinimumAtEdge, 1, kVCurveEdgeHigh},
        {"size does not change", curve(0, 3.0, 0.0, 0.0, -2000, 500, 9, 0.03), VCurveStatus::NoV, 0, kVCurveNoV},
        {"size falls and stays down", curve(0, 3.0, 0.004, 0.0, -2000, 500, 9), VCurveStatus::MinimumAtEdge, 1,
         kVCurveEdgeHigh},
        {"size rises and falls (a peak, not a V)", {{0, 3}, {500, 4}, {1000, 5}, {1500, 4}, {2000, 3.1}},
         VCurveStatus::MinimumAtEdge, -1, kVCurveEdgeLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VCurve v = fit_vcurve(c.pts);
        EXPECT_EQ(v.status, c.status);
        // edge is -1 for the low end, 1 for the high end and 0 where no edge applies.
        EXPECT_EQ(v.edge, c.edge);
        EXPECT_STREQ(vcurve_text(v.status, v.edge), c.text);
    }
}

}  // namespace
