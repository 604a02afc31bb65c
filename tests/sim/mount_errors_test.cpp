// The simulated mount's imperfections: the periodic error's value and mean,
// the seeded seeing jitter, and the cloud that hides the stars on a frame.
#include "sim/mount_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "sim_test_support.h"

namespace {

sim::MountErrors Periodic(double amplitude, double period_s) {
    sim::MountErrors e;
    sim::MountErrorParams p;
    p.periodic_amplitude_px = amplitude;
    p.periodic_period_s = period_s;
    e.SetParams(p);
    return e;
}

struct SpanCase {
    std::int64_t t0, t1;
};
class PeriodicMean : public ::testing::TestWithParam<SpanCase> {};

// The closed form of the mean equals a fine numerical mean of the error.
TEST_P(PeriodicMean, MatchesTheNumericalMean) {
    const sim::MountErrors e = Periodic(3.0, 480.0);
    const SpanCase& c = GetParam();
    double sum = 0.0;
    const int steps = 20000;
    for (int i = 0; i < steps; ++i) {
        const double t = c.t0 + (c.t1 - c.t0) * (i + 0.5) / steps;
        sum += 3.0 * std::sin(6.283185307179586 * t / 480000.0);
    }
    EXPECT_NEAR(e.PeriodicAverage(c.t0, c.t1).x, sum / steps, 1e-4);
    EXPECT_EQ(e.PeriodicAverage(c.t0, c.t1).y, 0.0);
}
INSTANTIATE_TEST_SUITE_P(Table, PeriodicMean,
                         ::testing::Values(SpanCase{0, 1000}, SpanCase{100000, 160000}, SpanCase{0, 480000},
                                           SpanCase{50000, 1850000}),
                         [](const auto& tpi) {
                             return "From" + std::to_string(tpi.param.t0) + "To" + std::to_string(tpi.param.t1);
                         });

TEST(PeriodicError, ReachesItsAmplitudeAtAQuarterPeriod) {
    const sim::MountErrors e = Periodic(2.5, 400.0);
    EXPECT_NEAR(e.PeriodicAt(100000).x, 2.5, 1e-9);
    EXPECT_NEAR(e.PeriodicAt(300000).x, -2.5, 1e-9);
    // A whole period averages out.
    EXPECT_NEAR(e.PeriodicAverage(12345, 12345 + 400000).x, 0.0, 1e-9);
}

TEST(SeeingJitter, SeededPerFrameAndShrinkingWithExposure) {
    sim::MountErrors e;
    sim::MountErrorParams p;
    p.jitter_px = 0.3;
    e.SetParams(p);
    EXPECT_EQ(e.Jitter(5, 1000).x, e.Jitter(5, 1000).x);
    EXPECT_NE(e.Jitter(5, 1000).x, e.Jitter(6, 1000).x);
    std::vector<double> xs;
    for (std::uint64_t f = 0; f < 4000; ++f) xs.push_back(e.Jitter(f, 500).x);
    const double mean = std::accumulate(xs.begin(), xs.end(), 0.0) / xs.size();
    double var = 0.0;
    for (double v : xs) var += (v - mean) * (v - mean);
    EXPECT_NEAR(std::sqrt(var / xs.size()), 0.3, 0.02);
    // A 100-second frame jitters ten times less.
    EXPECT_NEAR(e.Jitter(5, 100000).x * 10.0, e.Jitter(5, 1000).x, 1e-12);
}

// The cloud hides the stars of a guider frame but leaves the sky.
TEST(Cloud, HidesTheStarsOfAFrame) {
    FakeClock clock;
    sim::CameraModel::Params params;
    params.shot_noise = false;
    params.guider_read_noise_counts = 0.0;
    sim::CameraModel model(params, clock.NowFn(), clock.SleepFn());
    sim::ReadRequest r;
    r.camera = 1;
    r.width = sim::kGuiderWidth;
    r.height = sim::kGuiderHeight;
    auto peak = [&] {
        model.ClearGuider();
        clock.Advance(1000);
        const auto bytes = model.ReadFrame(r);
        return *std::max_element(bytes.begin(), bytes.end());
    };
    const int clear = peak();
    model.mount_errors().SetCloud(true);
    const int cloudy = peak();
    model.mount_errors().SetCloud(false);
    EXPECT_GT(clear, 100);
    EXPECT_LT(cloudy, 40);
    EXPECT_GT(peak(), 100);
}

}  // namespace
