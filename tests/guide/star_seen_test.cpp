// Whether a search saw a star or only the background's noise: the guiding
// loops count a frame without a star (a cloud) as a lost star.
#include <gtest/gtest.h>

#include <vector>

#include "core/state.h"
#include "guide/centroid.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace {

struct SeenCase {
    const char* name;
    unsigned short background, noise, star;
    bool guider;
    bool seen;
};

class StarSeen : public ::testing::TestWithParam<SeenCase> {
protected:
    void SetUp() override { platform::install(&backend); }
    void TearDown() override { platform::install(nullptr); }
    platform::headless::HeadlessBackend backend;
};

TEST_P(StarSeen, PeakMustStandAQuarterAboveTheThreshold) {
    const SeenCase& c = GetParam();
    selfguiding = 1;  // no nothing-found box
    tracking = !c.guider;
    std::vector<unsigned short> plane(kPlaneSamples, c.background);
    const int stride = c.guider ? kGuiderWidth : 128;
    // A checkerboard of noise, and the star's peak in the middle.
    for (int y = 40; y < 90; ++y)
        for (int x = 40; x < 90; ++x)
            if ((x + y) % 2) plane[static_cast<std::size_t>(y) * stride + x] += c.noise;
    plane[static_cast<std::size_t>(64) * stride + 64] += c.star;
    const Centroid found = c.guider ? guider_find_centre(64, 64, plane.data(), 8) : find_centre(64, 64, plane.data(), 8);
    EXPECT_EQ(star_seen(found), c.seen) << "peak " << found.peak << " thresh " << found.threshold;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StarSeen,
    ::testing::Values(SeenCase{"MainNoiseOnly", 320, 30, 0, false, false},
                      SeenCase{"MainFaintStar", 320, 30, 200, false, true},
                      SeenCase{"GuiderNoiseOnly", 3072, 512, 0, true, false},
                      SeenCase{"GuiderStar", 3072, 512, 40000, true, true}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
