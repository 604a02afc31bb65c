// The sky's optional moving object and variable star.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "sim/star_field.h"

namespace {

// Builds default star-field parameters with only the seed and the two optional objects' switches
// set, so each test changes just what it measures.
sim::StarFieldParams Params(std::uint64_t seed, bool mover, bool variable) {
    sim::StarFieldParams p;
    p.seed = seed;
    p.moving_object.enabled = mover;
    p.variable_star.enabled = variable;
    return p;
}

// Both fields use seed 7. With the objects off, MovingObjectAt and VariableStarAt return false.
// With them on, the fixed stars keep the same count, x positions and fluxes, so the objects must
// not shift the stars drawn from the seed.
TEST(SkyObjects, OffByDefaultAndTheFixedStarsAreTheSameEitherWay) {
    const sim::StarField plain(Params(7, false, false));
    const sim::StarField extras(Params(7, true, true));
    sim::Star s;
    EXPECT_FALSE(plain.MovingObjectAt(0.0, s));
    EXPECT_FALSE(plain.VariableStarAt(0.0, s));
    ASSERT_EQ(plain.stars().size(), extras.stars().size());
    for (std::size_t i = 0; i < plain.stars().size(); ++i) {
        EXPECT_EQ(plain.stars()[i].x, extras.stars()[i].x);
        EXPECT_EQ(plain.stars()[i].flux, extras.stars()[i].flux);
    }
}

// For each rate, the distance moved from 0 s to 60 s must equal the rate per minute. Equal x steps
// over 0–60 s and 60–120 s show a straight, steady path. The flux is 40000 × 10^(-0.4·2.5) = 40000
// × 0.1 = 4000 whatever the rate.
TEST(SkyObjects, TheObjectDriftsAtItsRateFromASeededStartOnTheSensor) {
    for (double rate : {2.0, 4.0, 10.0}) {
        sim::StarFieldParams p = Params(11, true, false);
        p.moving_object.rate_px_per_min = rate;
        const sim::StarField f(p);
        sim::Star a, b, c;
        ASSERT_TRUE(f.MovingObjectAt(0.0, a));
        ASSERT_TRUE(f.MovingObjectAt(60.0, b));
        ASSERT_TRUE(f.MovingObjectAt(120.0, c));
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), rate, 1e-9);
        EXPECT_NEAR(c.x - b.x, b.x - a.x, 1e-9) << "a straight line at a steady rate";
        EXPECT_GT(a.x, 100.0);
        EXPECT_LT(a.x, 650.0);
        EXPECT_GT(a.y, 100.0);
        EXPECT_LT(a.y, 480.0);
        EXPECT_NEAR(a.flux, 40000.0 * std::pow(10.0, -0.4 * 2.5), 1e-6);
    }
    // Seed 11 twice gives the same position at 30 s and seed 12 gives another, so the starting
    // point comes from the seed.
    sim::Star one, same, other;
    sim::StarField(Params(11, true, false)).MovingObjectAt(30.0, one);
    sim::StarField(Params(11, true, false)).MovingObjectAt(30.0, same);
    sim::StarField(Params(12, true, false)).MovingObjectAt(30.0, other);
    EXPECT_EQ(one.x, same.x);
    EXPECT_EQ(one.y, same.y);
    EXPECT_NE(one.x, other.x);
}

// The mean is 40000 × 10^(-0.2) ≈ 25238. Sampling every 5 s over one 600 s period, each flux must
// repeat 600 s later. The extremes must reach mean × (1 ± 0.4) within 1%, so 5 s steps must come
// close enough to the peaks.
TEST(SkyObjects, TheVariableStarSwingsAboutItsMeanWithItsPeriod) {
    sim::StarFieldParams p = Params(5, false, true);
    p.variable_star.amplitude = 0.4;
    p.variable_star.period_s = 600.0;
    const sim::StarField f(p);
    const double mean = 40000.0 * std::pow(10.0, -0.4 * 0.5);
    double lo = 1e300, hi = 0.0;
    sim::Star s, later;
    for (int t = 0; t < 600; t += 5) {
        ASSERT_TRUE(f.VariableStarAt(t, s));
        ASSERT_TRUE(f.VariableStarAt(t + 600.0, later));
        EXPECT_NEAR(later.flux, s.flux, 1e-6 * mean) << t;
        lo = std::min(lo, s.flux);
        hi = std::max(hi, s.flux);
    }
    EXPECT_NEAR(hi, 1.4 * mean, 0.01 * mean);
    EXPECT_NEAR(lo, 0.6 * mean, 0.01 * mean);
}

// A star_count of 0 leaves only the moving object. At 0 s and 90 s, the rendered light must sum to
// its flux within 1%. Its light-weighted centre, with pixel centres at x + 0.5, must lie within
// 0.05 px of the position MovingObjectAt gives for the same time.
TEST(SkyObjects, RenderedWhereAndAsBrightAsTheyAreAtTheExposureTime) {
    sim::StarFieldParams p = Params(3, true, false);
    p.star_count = 0;
    const sim::StarField f(p);
    sim::RenderWindow w;
    std::vector<float> out(static_cast<std::size_t>(w.width) * w.height);
    for (double t : {0.0, 90.0}) {
        sim::RenderOptions o;
        o.time_s = t;
        f.Render(out.data(), w, o);
        double sum = 0.0, sx = 0.0, sy = 0.0;
        for (int y = 0; y < w.height; ++y) {
            for (int x = 0; x < w.width; ++x) {
                const double v = out[static_cast<std::size_t>(y) * w.width + x];
                sum += v;
                sx += v * (x + 0.5);
                sy += v * (y + 0.5);
            }
        }
        sim::Star at;
        ASSERT_TRUE(f.MovingObjectAt(t, at));
        EXPECT_NEAR(sum, at.flux, 0.01 * at.flux) << t;
        EXPECT_NEAR(sx / sum, at.x, 0.05) << t;
        EXPECT_NEAR(sy / sum, at.y, 0.05) << t;
    }
}

}  // namespace
