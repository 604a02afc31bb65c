// What an observer sees: a ten-minute exposure on the drifting simulated
// mount trails the star, and the same exposure self-guided keeps it round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "capture/exposure.h"
#include "core/state.h"
#include "support/guiding_session.h"

namespace {

using guiding_session::Mode;
using guiding_session::Rig;

// The star's elongation in the image shown: the square root of the ratio of
// the principal second moments of its light above the sky, in a box around
// the brightest sample near (x, y).
double Elongation(int x, int y) {
    const unsigned short* p = image_int;
    int px = x, py = y;
    for (int r = std::max(0, y - 30); r < std::min(height1, y + 30); ++r)
        for (int c = std::max(0, x - 30); c < std::min(width1, x + 30); ++c)
            if (p[r * width1 + c] > p[py * width1 + px]) px = c, py = r;
    const int h = 16;
    std::vector<unsigned short> border;
    for (int r = py - h; r <= py + h; ++r)
        for (int c = px - h; c <= px + h; ++c)
            if (r == py - h || r == py + h || c == px - h || c == px + h) border.push_back(p[r * width1 + c]);
    std::nth_element(border.begin(), border.begin() + static_cast<long>(border.size() / 2), border.end());
    const double sky = border[border.size() / 2];
    const double cut = 0.05 * (p[py * width1 + px] - sky);
    double w = 0, mx = 0, my = 0;
    for (int r = py - h; r <= py + h; ++r)
        for (int c = px - h; c <= px + h; ++c) {
            const double v = p[r * width1 + c] - sky;
            if (v <= cut) continue;
            w += v, mx += v * c, my += v * r;
        }
    mx /= w, my /= w;
    double sxx = 0, syy = 0, sxy = 0;
    for (int r = py - h; r <= py + h; ++r)
        for (int c = px - h; c <= px + h; ++c) {
            const double v = p[r * width1 + c] - sky;
            if (v <= cut) continue;
            sxx += v * (c - mx) * (c - mx), syy += v * (r - my) * (r - my), sxy += v * (c - mx) * (r - my);
        }
    const double tr = (sxx + syy) / w, det = (sxx * syy - sxy * sxy) / (w * w);
    const double disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
    return std::sqrt((tr / 2 + disc) / std::max(1e-9, tr / 2 - disc));
}

constexpr int kMinutes = 10;

TEST(RoundStars, TenMinutesUnguidedTrailTheStarAndSelfGuidedKeepItRound) {
    double unguided = 0.0, guided = 0.0;
    {
        Rig rig;
        exp_range = 'm';
        exp_value = kMinutes;
        binned = 1;
        RZ_binned();
        rig.backend.OnDialog(7, [](platform::TDialog& d) { d.CloseWindow(1); });
        HV_Control();
        ASSERT_EQ(width1, 376);
        unguided = Elongation(static_cast<int>(Rig::kStarX / 2), static_cast<int>(Rig::kStarY / 2));
    }
    {
        Rig rig;
        slewx = 3;
        slewy = 2;
        backlashy = 0;
        const guiding_session::Result r = rig.Run(Mode::Self, kMinutes);
        ASSERT_FALSE(r.lost);
        ASSERT_EQ(width1, 376);
        guided = Elongation(static_cast<int>(Rig::kStarX / 2), static_cast<int>(Rig::kStarY / 2));
    }
    // About 2.2 and 1.1 on this seeded sky.
    EXPECT_GT(unguided, 1.8) << "unguided star should be trailed";
    EXPECT_LT(guided, 1.3) << "self-guided star should be round";
    RecordProperty("elongation_unguided", std::to_string(unguided));
    RecordProperty("elongation_selfguided", std::to_string(guided));
}

}  // namespace
