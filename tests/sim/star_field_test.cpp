// Properties of the star renderer on its own, without any device around it.
#include "sim/star_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Pi to double precision, used for the Gaussian peak height and the 90-degree rotation below.
constexpr double kPi = 3.141592653589793;

// The buffer is filled with -1 first, so any pixel Render leaves unwritten stays negative. The
// tests that expect exactly 0 therefore also check that Render fills the whole window. The default
// window is indexed as 752 columns wide throughout.
std::vector<float> RenderFull(const sim::StarField& field, const sim::RenderOptions& o,
                              const sim::RenderWindow& w = {}) {
    std::vector<float> out(static_cast<std::size_t>(w.width) * w.height, -1.0f);
    field.Render(out.data(), w, o);
    return out;
}

// Starting from 0.0 makes std::accumulate add in double rather than float.
double Sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

struct Moments {
    double cx = 0, cy = 0, var = 0, sum = 0;
};

// Uses two passes. The first finds the light-weighted centre, taking pixel centres at x + 0.5. The
// second finds the weighted mean squared distance from that centre, summed over both axes. A
// window with no light divides by zero, so callers always render a lit star.
Moments MomentsOf(const std::vector<float>& img, int width) {
    Moments m;
    const int height = static_cast<int>(img.size()) / width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = img[static_cast<std::size_t>(y) * width + x];
            m.sum += v;
            m.cx += v * (x + 0.5);
            m.cy += v * (y + 0.5);
        }
    m.cx /= m.sum;
    m.cy /= m.sum;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = img[static_cast<std::size_t>(y) * width + x];
            m.var += v * ((x + 0.5 - m.cx) * (x + 0.5 - m.cx) + (y + 0.5 - m.cy) * (y + 0.5 - m.cy));
        }
    m.var /= m.sum;
    return m;
}

// A default-constructed field with one added star. The tests treat its rendered light as that
// star's alone.
sim::StarField OneStar(double x, double y, double flux) {
    sim::StarField f;
    f.AddStar(x, y, flux);
    return f;
}

}  // namespace

// Seed 77 twice must give identical x, y and flux for all 300 default stars. Seed 78 must change
// more than 290 of the 300 x positions.
TEST(StarFieldTest, SameSeedGivesSameStarsAndOtherSeedDiffers) {
    sim::StarFieldParams p;
    p.seed = 77;
    const sim::StarField a(p), b(p);
    p.seed = 78;
    const sim::StarField c(p);
    ASSERT_EQ(a.stars().size(), 300u);
    ASSERT_EQ(a.stars().size(), b.stars().size());
    for (std::size_t i = 0; i < a.stars().size(); ++i) {
        EXPECT_EQ(a.stars()[i].x, b.stars()[i].x);
        EXPECT_EQ(a.stars()[i].y, b.stars()[i].y);
        EXPECT_EQ(a.stars()[i].flux, b.stars()[i].flux);
    }
    int differing = 0;
    for (std::size_t i = 0; i < a.stars().size(); ++i) differing += a.stars()[i].x != c.stars()[i].x;
    EXPECT_GT(differing, 290);
}

// Positions must fall in the half-open area [min, max). Magnitudes must fall in the closed range.
TEST(StarFieldTest, StarsLieInTheAreaWithFaintStarsDominating) {
    sim::StarFieldParams p;
    p.star_count = 2000;
    const sim::StarField f(p);
    const double mid = 0.5 * (p.brightest_magnitude + p.faintest_magnitude);
    int faint = 0, bright = 0;
    for (const sim::Star& s : f.stars()) {
        EXPECT_GE(s.x, p.x_min);
        EXPECT_LT(s.x, p.x_max);
        EXPECT_GE(s.y, p.y_min);
        EXPECT_LT(s.y, p.y_max);
        EXPECT_GE(s.magnitude, p.brightest_magnitude);
        EXPECT_LE(s.magnitude, p.faintest_magnitude);
        // Flux follows the magnitude scale: 2.5 magnitudes is a factor 10.
        EXPECT_NEAR(s.flux, p.reference_flux * std::pow(10.0, -0.4 * (s.magnitude - p.reference_magnitude)),
                    1e-9 * s.flux);
        (s.magnitude > mid ? faint : bright)++;
    }
    // With a count slope of 0.35 per magnitude the fainter half of the range
    // holds about 10^(0.35 * 4.5) ~ 37 times as many stars as the brighter half.
    EXPECT_GT(faint, 10 * bright);
    // Requiring at least one bright star keeps the ratio check above from passing on an empty
    // bright half.
    EXPECT_GT(bright, 0);
}

// The star sits on a pixel centre. With 2000 ms the expected total is 12345 × 2 = 24690, within a
// relative 1e-4, so flux counts per second.
TEST(StarFieldTest, RenderedLightEqualsFluxTimesExposure) {
    const auto f = OneStar(300.5, 200.5, 12345.0);
    sim::RenderOptions o;
    o.exposure_ms = 2000.0;
    const auto img = RenderFull(f, o);
    EXPECT_NEAR(Sum(img), 12345.0 * 2.0, 12345.0 * 2.0 * 1e-4);
    // Nothing is written outside the star's neighbourhood.
    EXPECT_EQ(img[0], 0.0f);
    // Pixel (400, 200) is 100 px to the right of the star.
    EXPECT_EQ(img[static_cast<std::size_t>(200) * 752 + 400], 0.0f);
}

// Tripling the exposure from 300 to 900 ms must triple every lit pixel. Pixels at or below 1e-3
// are skipped so float rounding cannot distort the ratio. More than 9 lit pixels shows the star
// covers several pixels. A zero exposure must give exactly 0.
TEST(StarFieldTest, EveryPixelGrowsInProportionToExposure) {
    const auto f = OneStar(401.3, 122.8, 5000.0);
    sim::RenderOptions o;
    o.exposure_ms = 300.0;
    const auto a = RenderFull(f, o);
    o.exposure_ms = 900.0;
    const auto b = RenderFull(f, o);
    int lit = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] > 1e-3f) {
            ++lit;
            EXPECT_NEAR(b[i] / a[i], 3.0, 1e-4);
        }
    }
    EXPECT_GT(lit, 9);
    o.exposure_ms = 0.0;
    EXPECT_EQ(Sum(RenderFull(f, o)), 0.0);
}

// The star is centred on pixel (100, 200). Each pixel within 6 px must be no brighter than the
// centre and must match its x mirror, its y mirror and its transposed pixel within 0.1% of the
// peak.
TEST(StarFieldTest, StarCentredOnAPixelIsSymmetric) {
    const auto f = OneStar(100.5, 200.5, 50000.0);
    sim::RenderOptions o;
    o.seeing_fwhm = 3.0;
    const auto img = RenderFull(f, o);
    auto at = [&](int x, int y) { return img[static_cast<std::size_t>(y) * 752 + x]; };
    const float peak = at(100, 200);
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            const float v = at(100 + dx, 200 + dy);
            EXPECT_LE(v, peak);
            EXPECT_NEAR(v, at(100 - dx, 200 + dy), 1e-3f * peak);
            EXPECT_NEAR(v, at(100 + dx, 200 - dy), 1e-3f * peak);
            EXPECT_NEAR(v, at(100 + dy, 200 + dx), 1e-3f * peak);  // round, not elongated
        }
    }
    // The central pixel holds about 1/(2 pi sigma^2) of the light.
    const double sigma = 3.0 / 2.35482;
    // sigma = 3/2.35482 ≈ 1.274, so the peak fraction is about 1/(2π·1.623) ≈ 0.098, with an
    // absolute tolerance of 0.01.
    EXPECT_NEAR(peak / 50000.0, 1.0 / (2 * kPi * sigma * sigma), 0.01);
}

TEST(StarFieldTest, SeeingAndDefocusWidenTheStarButKeepItsLight) {
    const auto f = OneStar(376.5, 290.5, 20000.0);
    struct Case {
        double seeing, defocus;
    };
    const Case cases[] = {{2.0, 0.0}, {4.0, 0.0}, {2.0, 6.0}, {2.0, 12.0}};
    double last_var = 0.0;
    for (const Case& c : cases) {
        sim::RenderOptions o;
        o.seeing_fwhm = c.seeing;
        o.defocus = c.defocus;
        const auto img = RenderFull(f, o);
        const Moments m = MomentsOf(img, 752);
        // 2.35482 is 2√(2 ln 2), the FWHM-to-sigma ratio of a Gaussian.
        const double sigma = sim::EffectiveFwhm(c.seeing, c.defocus) / 2.35482;
        SCOPED_TRACE(testing::Message() << "seeing " << c.seeing << " defocus " << c.defocus);
        EXPECT_NEAR(m.sum, 20000.0, 20.0);
        EXPECT_NEAR(m.cx, 376.5, 0.01);
        EXPECT_NEAR(m.cy, 290.5, 0.01);
        // Second moment of a pixel-integrated Gaussian: 2 sigma^2 + 2/12.
        EXPECT_NEAR(m.var, 2 * sigma * sigma + 1.0 / 6.0, 0.05 * m.var);
        // The cases are ordered from narrowest to widest, so each must have a larger second moment
        // than the one before.
        EXPECT_GT(m.var, last_var);
        last_var = m.var;
    }
}

// With no mapping, a sky offset (dx, dy) must move the centre by exactly that many sensor pixels.
TEST(StarFieldTest, SkyOffsetMovesTheStar) {
    const auto f = OneStar(200.25, 300.75, 8000.0);
    sim::RenderOptions o;
    const Moments base = MomentsOf(RenderFull(f, o), 752);
    o.dx = 7.5;
    o.dy = -3.25;
    const Moments moved = MomentsOf(RenderFull(f, o), 752);
    EXPECT_NEAR(moved.cx - base.cx, 7.5, 0.01);
    EXPECT_NEAR(moved.cy - base.cy, -3.25, 0.01);
}

// Each window takes height rows starting at y0, with row_step rows between them. Row i of a window
// must equal full-render row y0 + i·row_step.
TEST(StarFieldTest, WindowsAndFieldRowsMatchTheFullRender) {
    sim::StarFieldParams p;
    p.seed = 5;
    const sim::StarField f(p);
    sim::RenderOptions o;
    const auto full = RenderFull(f, o);
    struct Case {
        sim::RenderWindow w;
    };
    const Case cases[] = {
        {{0, 0, 752, 290, 2}},      // field 1: even rows
        {{0, 1, 752, 290, 2}},      // field 2: odd rows
        {{100, 60, 128, 128, 1}},   // focus-sized window
        {{300, 101, 128, 64, 2}},   // window of field 2
    };
    for (const Case& c : cases) {
        const auto part = RenderFull(f, o, c.w);
        for (int i = 0; i < c.w.height; ++i)
            for (int x = 0; x < c.w.width; ++x) {
                const int row = c.w.y0 + i * c.w.row_step;
                ASSERT_NEAR(part[static_cast<std::size_t>(i) * c.w.width + x],
                            full[static_cast<std::size_t>(row) * 752 + c.w.x0 + x], 1e-3)
                    << "window x0 " << c.w.x0 << " y0 " << c.w.y0 << " at " << x << "," << i;
            }
    }
    // The full render must hold some light, so the matching above is not between two empty images.
    EXPECT_GT(Sum(full), 0.0);
}

TEST(StarFieldTest, MappingRotatesAndScalesAroundTheCentres) {
    // 90 degrees and half scale: 40 sky pixels right of the centre land 20
    // sensor pixels below the guider's centre, and the star is half as wide.
    const auto f = OneStar(376.0 + 40.0, 290.0, 10000.0);
    // The worked numbers: 40 sky px × 0.5 = 20 px, which the 90-degree rotation turns into +y.
    // That gives y = 145 + 20 = 165 and x = 250 + 3 = 253.
    sim::SkyMapping m;
    m.rotation_rad = kPi / 2;
    m.scale = 0.5;
    m.sensor_center_x = 250.0;
    m.sensor_center_y = 145.0;
    m.offset_x = 3.0;
    sim::RenderOptions o;
    o.seeing_fwhm = 6.0;
    o.mapping = &m;
    // A window 500 wide and 290 tall with every row, indexed below with 500 columns.
    sim::RenderWindow w{0, 0, 500, 290, 1};
    const Moments g = MomentsOf(RenderFull(f, o, w), 500);
    EXPECT_NEAR(g.cx, 253.0, 0.01);
    EXPECT_NEAR(g.cy, 165.0, 0.01);
    EXPECT_NEAR(g.sum, 10000.0, 10.0);
    // The mapped width halves: sigma = 6/2.35482 × 0.5 ≈ 1.274.
    const double sigma = 6.0 / 2.35482 * 0.5;
    EXPECT_NEAR(g.var, 2 * sigma * sigma + 1.0 / 6.0, 0.05 * g.var);
    // A sky offset moves the star through the same rotation and scale.
    o.dx = 10.0;
    // A sky dx of 10 rotates into +y and halves, so the centre moves 5 px down and x stays put.
    const Moments moved = MomentsOf(RenderFull(f, o, w), 500);
    EXPECT_NEAR(moved.cx - g.cx, 0.0, 0.01);
    EXPECT_NEAR(moved.cy - g.cy, 5.0, 0.01);
}
