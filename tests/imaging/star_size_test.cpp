// Star size (HFD, FWHM, peak) on synthetic stars of known width, against the
// plain definitions computed the slow way on the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/star_size.h"

namespace {

constexpr int kW = 128, kH = 128;
constexpr double kSky = 1000;
constexpr double kFwhmPerSigma = 2.3548200450309493;

struct Star {
    double x, y;      // centre in sensor pixels (x column, y sensor row)
    double sigma;     // pixels
    double flux;      // counts
};

// A frame of plane samples, each the light falling on its pixel (the exact
// integral of the Gaussian), above a flat sky; with a row pitch of 2 the plane
// holds every other sensor row, as a field does, or with a height of 2 as well
// the sum of each pair of sensor rows, as the focus frame does.
std::vector<unsigned short> frame(const std::vector<Star>& stars, double pitch = 1.0, double sky = kSky,
                                  double height = 1.0) {
    std::vector<double> f(kW * kH, sky);
    for (const Star& s : stars) {
        const double inv = 1.0 / (s.sigma * std::sqrt(2.0));
        for (int r = 0; r < kH; ++r) {
            const double top = r * pitch;
            const double fy = 0.5 * (std::erf((top + height - s.y) * inv) - std::erf((top - s.y) * inv));
            if (fy < 1e-12) continue;
            for (int c = 0; c < kW; ++c) {
                const double fx = 0.5 * (std::erf((c + 1 - s.x) * inv) - std::erf((c - s.x) * inv));
                f[r * kW + c] += s.flux * fx * fy;
            }
        }
    }
    std::vector<unsigned short> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) out[i] = static_cast<unsigned short>(std::clamp(std::lround(f[i]), 0L, 65535L));
    return out;
}

// The plain half-flux diameter: every sample's light above the sky spread over
// 16 × 16 points of its pixel, the points sorted by distance from the centre
// (cx, cy) in sensor pixels, and the distance where half the light is reached.
double plain_hfd(const std::vector<unsigned short>& f, double cx, double cy, double pitch, int half_side,
                 double height = 1.0) {
    std::vector<std::pair<double, double>> points;
    const int px = static_cast<int>(cx), py = static_cast<int>(cy / pitch);
    const int ry = static_cast<int>(half_side / pitch) + 1;
    for (int r = std::max(0, py - ry); r <= std::min(kH - 1, py + ry); ++r) {
        for (int c = std::max(0, px - half_side); c <= std::min(kW - 1, px + half_side); ++c) {
            const double v = (f[r * kW + c] - kSky) / 256.0;
            for (int b = 0; b < 16; ++b) {
                for (int a = 0; a < 16; ++a) {
                    // A sample stands for its own pixel (in a field the rows
                    // between belong to the other field).
                    const double x = c + (a + 0.5) / 16, y = r * pitch + (b + 0.5) / 16 * height;
                    points.emplace_back(std::hypot(x - cx, y - cy), v);
                }
            }
        }
    }
    std::sort(points.begin(), points.end());
    double total = 0;
    for (const auto& p : points) total += p.second;
    double sum = 0;
    for (const auto& p : points) {
        sum += p.second;
        if (sum >= total / 2) return 2 * p.first;
    }
    return 0;
}

TEST(StarSize, GaussianStarsOfKnownWidth) {
    struct Case {
        double sigma, dx, dy;
    };
    const Case cases[] = {{0.9, 0.5, 0.5},  {1.1, 0.0, 0.0},  {1.1, 0.3, 0.8},  {1.7, 0.75, 0.25},
                          {2.5, 0.5, 0.1},  {4.0, 0.9, 0.6},  {7.0, 0.2, 0.4},  {10.0, 0.5, 0.5}};
    // Rows of one sensor row; every other sensor row; sums of two sensor rows.
    for (const auto& [pitch, height] : {std::pair{1.0, 1.0}, std::pair{2.0, 1.0}, std::pair{2.0, 2.0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " at +" << c.dx << ",+" << c.dy << " pitch "
                                            << pitch << " height " << height);
            const Star star{64 + c.dx, 64 * pitch + c.dy, c.sigma, 6000.0 * c.sigma * c.sigma * 6.28};
            const auto f = frame({star}, pitch, kSky, height);
            StarSizeOptions o;
            o.row_pitch = pitch;
            o.row_height = height;
            const StarSize s = find_star_size({f.data(), kW, kH}, o);
            ASSERT_EQ(s.status, StarSizeStatus::Measured);
            // The centre, in plane samples (the middle of a sample's pixel is at +0.5).
            EXPECT_NEAR(s.x + 0.5, star.x, 0.05);
            EXPECT_NEAR(s.y * pitch + 0.5 * height, star.y, 0.05 * pitch);
            // FWHM of the Gaussian itself: the pixel's own width is taken off.
            const double fwhm = kFwhmPerSigma * c.sigma;
            EXPECT_NEAR(s.fwhm_x, fwhm, 0.03 * fwhm);
            EXPECT_NEAR(s.fwhm_y, fwhm, (pitch > 1 && c.sigma < 1 ? 0.15 : 0.03) * fwhm);
            // The half-flux diameter as the plain definition gives it on these samples.
            const double plain = plain_hfd(f, star.x, star.y, pitch, s.radius + 2, height);
            EXPECT_NEAR(s.hfd, plain, 0.02 * plain + 0.05);
            // The peak: the brightest sample less the sky.
            const double top = *std::max_element(f.begin(), f.end()) - kSky;
            EXPECT_NEAR(s.peak, top, 1.0);
            EXPECT_NEAR(s.background, kSky, 0.5);
        }
    }
}

TEST(StarSize, HfdGrowsWithTheStarAndEqualsFwhmForAGaussian) {
    double last = 0;
    for (const double sigma : {1.0, 1.5, 2.5, 4.0, 6.0}) {
        const auto f = frame({{60.5, 70.5, sigma, 2e5}});
        const StarSize s = find_star_size({f.data(), kW, kH});
        ASSERT_TRUE(s.measured());
        EXPECT_GT(s.hfd, last);
        last = s.hfd;
        // For a Gaussian the half-flux diameter and the FWHM are the same
        // width; the HFD is that of the samples, each counted evenly over its
        // pixel after the pixel took the light of its square: twice a pixel's
        // own width (1/12 each as a variance) on top of the star's.
        EXPECT_NEAR(s.hfd, kFwhmPerSigma * std::sqrt(sigma * sigma + 2.0 / 12), 0.02 * s.hfd);
    }
}

TEST(StarSize, WhichStarIsMeasured) {
    const Star faint{30.5, 30.5, 1.5, 40000};
    const Star bright{90.5, 40.5, 1.5, 150000};
    const Star saturating{60.5, 90.5, 1.2, 3e6};
    const Star at_edge{2.5, 64.5, 2.0, 400000};
    struct Case {
        const char* name;
        std::vector<Star> stars;
        StarSizeStatus status;
        double x;   // the centre column of the star measured
        bool hint = false;
        int hint_x = 0, hint_y = 0;
    };
    const Case cases[] = {
        {"the brighter of two", {faint, bright}, StarSizeStatus::Measured, 90.5},
        {"a saturated star is passed over", {faint, saturating}, StarSizeStatus::Measured, 30.5},
        {"a star cut by the edge is passed over", {faint, at_edge}, StarSizeStatus::Measured, 30.5},
        {"only a saturated star", {saturating}, StarSizeStatus::Saturated, 0},
        {"only a star at the edge", {at_edge}, StarSizeStatus::AtEdge, 0},
        {"no star at all", {}, StarSizeStatus::NoStar, 0},
        {"the picked star, fainter", {faint, bright}, StarSizeStatus::Measured, 30.5, true, 33, 28},
        {"a picked saturated star is not swapped", {faint, saturating}, StarSizeStatus::Saturated, 0, true, 61, 88},
        {"a pick far from every star takes the brightest", {faint, bright}, StarSizeStatus::Measured, 90.5, true, 10, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = frame(c.stars);
        StarSizeOptions o;
        o.hint = c.hint;
        o.hint_x = c.hint_x;
        o.hint_y = c.hint_y;
        const StarSize s = find_star_size({f.data(), kW, kH}, o);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(star_size_text(s.status) == nullptr, c.status == StarSizeStatus::Measured);
        if (s.measured()) {
            EXPECT_NEAR(s.x + 0.5, c.x, 0.05);
        }
    }
    EXPECT_STREQ(star_size_text(StarSizeStatus::NoStar), "No star in the focus frame");
}

TEST(StarSize, HotPixelsAndNoiseAreNotStars) {
    // Sky with noise of about 10 counts and a few single hot pixels, no star.
    std::vector<unsigned short> f(kW * kH);
    unsigned seed = 12345;
    for (auto& v : f) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<unsigned short>(kSky + static_cast<int>((seed >> 16) % 35) - 17);
    }
    for (const auto& h : {std::pair{20, 20}, std::pair{70, 100}, std::pair{100, 10}}) f[h.second * kW + h.first] = 30000;
    EXPECT_EQ(find_star_size({f.data(), kW, kH}).status, StarSizeStatus::NoStar);
    // A star among them is found, and only the star.
    const auto star = frame({{50.5, 60.5, 1.5, 60000}});
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned short>(f[i] + star[i] - kSky);
    const StarSize s = find_star_size({f.data(), kW, kH});
    ASSERT_TRUE(s.measured());
    EXPECT_NEAR(s.x + 0.5, 50.5, 0.1);
    EXPECT_NEAR(s.fwhm_x, kFwhmPerSigma * 1.5, 0.25);
    EXPECT_NEAR(s.hfd, kFwhmPerSigma * std::sqrt(1.5 * 1.5 + 1.0 / 12), 0.25);
}

// A star whose peak stands less than five times the sky's noise above the
// sky around it is refused with its own text, though the sky right round it
// is quiet enough to show it; the same star brighter is measured. Here the
// star sits on a brighter, quiet patch in one corner of a noisy frame.
TEST(StarSize, FaintStarsAreRefused) {
    std::vector<double> sky(kW * kH);
    unsigned seed = 777;
    for (int i = 0; i < kW * kH; ++i) {
        const bool patch = i % kW >= 64 && i / kW >= 64;
        // Gaussian noise of 20 counts from the sum of uniform deviates.
        double sum = 0;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            sum += ((seed >> 8) & 0xFFFF) / 65536.0;
        }
        sky[i] = patch ? 200.0 : 20.0 * (sum - 6.0);
    }
    struct Case {
        double peak;   // the star's brightest sample above the patch, counts
        StarSizeStatus status;
    };
    for (const Case c : {Case{60, StarSizeStatus::Faint}, Case{400, StarSizeStatus::Measured}}) {
        SCOPED_TRACE(c.peak);
        // A sigma of 1.2 pixels puts about 0.1 of the flux in the middle sample.
        auto f = frame({{96.5, 96.5, 1.2, c.peak / 0.1}});
        for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned short>(std::lround(f[i] + sky[i]));
        const StarSize s = find_star_size({f.data(), kW, kH});
        EXPECT_EQ(s.status, c.status) << s.peak << " " << s.fwhm_x << " " << s.fwhm_y;
    }
    EXPECT_STREQ(star_size_text(StarSizeStatus::Faint),
                 "The star is too faint to measure - its peak is less than 5 times the sky noise");
}

// A star standing about ten times the sky's noise above it, well inside the
// region, is measured: the noise far out in its square does not widen it
// until the square reaches the region's edge.
TEST(StarSize, NoiseDoesNotGrowTheSquareToTheEdge) {
    for (const unsigned start : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(start);
        const Star star{70.5, 2 * 60 + 1.0, 1.06, 500 / 0.13 * 2};
        auto f = frame({star}, 2.0, 2500, 2.0);
        unsigned seed = start;
        for (auto& v : f) {
            // Gaussian noise of 50 counts from the sum of uniform deviates.
            double sum = 0;
            for (int k = 0; k < 12; ++k) {
                seed = seed * 1103515245u + 12345u;
                sum += ((seed >> 8) & 0xFFFF) / 65536.0;
            }
            v = static_cast<unsigned short>(std::lround(v + 50.0 * (sum - 6.0)));
        }
        StarSizeOptions o;
        o.left = 5;
        o.top = 12;
        o.right = 125;
        o.bottom = 125;
        o.row_pitch = 2.0;
        o.row_height = 2.0;
        const StarSize s = find_star_size({f.data(), kW, kH}, o);
        ASSERT_EQ(s.status, StarSizeStatus::Measured) << star_size_text(s.status);
        EXPECT_NEAR(s.x + 0.5, star.x, 0.5);
        EXPECT_NEAR(s.fwhm_x, kFwhmPerSigma * star.sigma, 0.35 * kFwhmPerSigma * star.sigma);
    }
}

TEST(StarSize, TheRegionLimitsTheSearch) {
    // The focus frame's first rows and columns are not image: a region leaves
    // them out, and a star cut by the region's edge is at the edge.
    const auto f = frame({{64.5, 14.5, 1.5, 200000}});
    StarSizeOptions o;
    o.top = 12;
    EXPECT_EQ(find_star_size({f.data(), kW, kH}, o).status, StarSizeStatus::AtEdge);
    o.top = 0;
    EXPECT_TRUE(find_star_size({f.data(), kW, kH}, o).measured());
    // Nothing to measure without a plane.
    EXPECT_EQ(find_star_size({nullptr, kW, kH}).status, StarSizeStatus::NoStar);
    EXPECT_EQ(measure_star({nullptr, kW, kH}, 10, 10).status, StarSizeStatus::NoStar);
}

}  // namespace
