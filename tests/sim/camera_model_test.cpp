// The simulated camera device driven through its command blocks on a virtual
// clock: integration and reset of the interlaced fields, binning, combined
// fields, noise and saturation, the mount seen through star positions, and the
// guider camera.
#include "sim/camera_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "sim/protocol.h"
#include "sim_test_support.h"

class SimCameraTest : public SimDeviceTest {
protected:
    void Wipe() { ASSERT_TRUE(Send(WiperCommand())); }
    void Relays(std::uint8_t bits) { ASSERT_TRUE(Send(RelayCommand(bits))); }

    std::vector<std::uint8_t> ReadBytes(int field, int x = 0, int y = 0, int w = 752, int h = 290,
                                        int bin_x = 1, int delay = -1) {
        EXPECT_TRUE(Send(ReadCommand(field, 0, x, y, w, h, bin_x, 1, delay)));
        std::vector<std::uint8_t> r = Reply();
        EXPECT_EQ(r.size(), static_cast<std::size_t>(w / bin_x) * h * 2);
        return r;
    }

    std::vector<std::uint16_t> ReadMain(int field, int x = 0, int y = 0, int w = 752, int h = 290,
                                        int bin_x = 1, int delay = -1) {
        return Samples16(ReadBytes(field, x, y, w, h, bin_x, delay));
    }

    // Both fields read at the same moment and interleaved into 752 x 580.
    std::vector<std::uint16_t> ReadFull() {
        const auto f1 = ReadMain(1);
        const auto f2 = ReadMain(2);
        std::vector<std::uint16_t> full(752 * 580);
        for (int r = 0; r < 290; ++r) {
            std::copy_n(f1.begin() + r * 752, 752, full.begin() + (2 * r) * 752);
            std::copy_n(f2.begin() + r * 752, 752, full.begin() + (2 * r + 1) * 752);
        }
        return full;
    }

    std::vector<std::uint8_t> ReadGuider() {
        EXPECT_TRUE(Send(ReadCommand(3, 1, 0, 0, 500, 290, 1, 1)));
        std::vector<std::uint8_t> r = Reply();
        EXPECT_EQ(r.size(), 145000u);
        return r;
    }

    // A sky without stars or hot pixels and a bright, exactly known background.
    static sim::CameraModel::Params FlatParams() {
        sim::CameraModel::Params p = QuietParams();
        p.star_count = 0;
        p.hot_pixel_count = 0;
        p.sky_e_per_px_s = 1000.0;
        p.dark_e_per_px_s = 20.0;
        p.field2_response = 1.0;
        return p;
    }

    // Expected flat level in ADU after ms of integration (field 1 response).
    double FlatLevel(double ms) const {
        const auto& p = cam->params();
        return p.bias_adu + p.gain_adu_per_e * (p.sky_e_per_px_s + p.dark_e_per_px_s) * ms / 1000.0;
    }

    // A single star on an empty, noiseless sky.
    void MakeOneStar(sim::CameraModel::Params p, double x, double y, double flux) {
        p.star_count = 0;
        p.hot_pixel_count = 0;
        Make(p);
        cam->star_field().AddStar(x, y, flux);
    }
};

TEST_F(SimCameraTest, SignalAboveBiasIsProportionalToExposure) {
    sim::CameraModel::Params p;  // noise on
    p.brightest_magnitude = 9.0;  // keep every star below saturation
    Make(p);
    auto above_bias = [&](std::uint32_t ms) {
        Wipe();
        clock.Advance(ms);
        const auto f = ReadMain(1);
        return MeanOf(f) - p.bias_adu;
    };
    const double base = above_bias(1000);
    ASSERT_GT(base, 20.0);
    const struct {
        std::uint32_t ms;
        double ratio;
    } cases[] = {{250, 0.25}, {500, 0.5}, {2000, 2.0}, {4000, 4.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(above_bias(c.ms) / base, c.ratio, 0.02 * c.ratio) << c.ms << " ms";
    }
}

TEST_F(SimCameraTest, HorizontalBinningSumsPixelPairs) {
    const struct {
        int field, x, y, w, h;
    } cases[] = {
        {1, 0, 0, 752, 290}, {2, 0, 0, 752, 290}, {3, 0, 0, 752, 290}, {3, 100, 20, 128, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " at " << c.x << "," << c.y);
        Make(QuietParams());  // default star field: its brightest stars saturate
        Wipe();
        clock.Advance(1500);
        const auto one = ReadMain(c.field, c.x, c.y, c.w, c.h, 1);
        Wipe();
        clock.Advance(1500);
        const auto two = ReadMain(c.field, c.x, c.y, c.w, c.h, 2);
        ASSERT_EQ(two.size(), one.size() / 2);
        int clamped = 0;
        for (std::size_t i = 0; i < two.size(); ++i) {
            const unsigned sum = unsigned(one[2 * i]) + one[2 * i + 1];
            ASSERT_EQ(two[i], std::min(sum, 65535u)) << "sample " << i;
            clamped += sum > 65535u;
        }
        if (c.w == 752) {
            EXPECT_GT(clamped, 0);  // the clamp was exercised
        }
    }
}

TEST_F(SimCameraTest, CombinedReadIsTheSumOfTheTwoFieldRows) {
    sim::CameraModel::Params p = QuietParams();
    p.field2_response = 0.9;
    Make(p);
    Wipe();
    clock.Advance(2000);
    const auto f1 = ReadMain(1);
    const auto f2 = ReadMain(2);
    Wipe();
    clock.Advance(2000);
    const auto both = ReadMain(3);
    ASSERT_EQ(both.size(), f1.size());
    int clamped = 0;
    for (std::size_t i = 0; i < both.size(); ++i) {
        const unsigned sum = unsigned(f1[i]) + f2[i];
        ASSERT_EQ(both[i], std::min(sum, 65535u)) << "sample " << i;
        clamped += sum > 65535u;
    }
    EXPECT_GT(clamped, 0);
    EXPECT_NE(f1, f2);  // the fields really are different rows
}

TEST_F(SimCameraTest, FieldReadHalfwaySeesHalfTheLightAndResetsOnlyItsField) {
    Make(FlatParams());
    Wipe();
    clock.Advance(1000);
    const auto first = ReadMain(1);  // field 1 at half time
    clock.Advance(1000);
    const auto second = ReadMain(2);  // field 2 at full time
    const auto again = ReadMain(1);   // field 1: integrating since its read
    EXPECT_NEAR(MeanOf(first), FlatLevel(1000), 0.5);
    EXPECT_NEAR(MeanOf(second), FlatLevel(2000), 0.5);
    EXPECT_NEAR((MeanOf(first) - 300.0) / (MeanOf(second) - 300.0), 0.5, 1e-3);
    EXPECT_EQ(first, again);
    // Both fields were just read: the next combined read starts from zero.
    clock.Advance(500);
    EXPECT_NEAR(MeanOf(ReadMain(3)), 2 * FlatLevel(500), 1.0);
}

TEST_F(SimCameraTest, SubFrameReadResetsOnlyTheRowsItRead) {
    Make(FlatParams());
    Wipe();
    clock.Advance(1000);
    const auto focus = ReadMain(1, 100, 50, 128, 128);
    EXPECT_EQ(focus.size(), 128u * 128u);
    EXPECT_NEAR(MeanOf(focus), FlatLevel(1000), 0.5);
    clock.Advance(1000);
    const auto f1 = ReadMain(1);
    const auto f2 = ReadMain(2);
    for (int row = 0; row < 290; ++row) {
        const bool was_read = row >= 50 && row < 178;
        // Whole rows restart: also the columns outside the sub-frame.
        const double want = FlatLevel(was_read ? 1000 : 2000);
        EXPECT_NEAR(f1[row * 752 + 0], want, 0.5) << "row " << row;
        EXPECT_NEAR(f1[row * 752 + 400], want, 0.5) << "row " << row;
        EXPECT_NEAR(f2[row * 752 + 400], FlatLevel(2000), 0.5) << "row " << row;
    }
}

TEST_F(SimCameraTest, ClearingTheVerticalRegistersDoesNotRestartTheExposure) {
    Make(FlatParams());
    Wipe();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(400);
        ASSERT_TRUE(Send(CommandBlock(0x40, 1, 8, 0, 0)));
    }
    clock.Advance(400);
    EXPECT_NEAR(MeanOf(ReadMain(2)), FlatLevel(1600), 0.5);
    EXPECT_EQ(cam->clear_vertical_count(), 3u);
    EXPECT_EQ(cam->wipe_count(), 1u);
}

TEST_F(SimCameraTest, DelayedReadWaitsItsDelayOnTheClock) {
    const std::uint32_t delays[] = {0, 1, 700, 1000, 65535};
    for (const std::uint32_t d : delays) {
        Make(FlatParams());
        Wipe();
        clock.Advance(300);
        const std::uint32_t before = clock.t;
        const auto f = ReadMain(1, 0, 0, 752, 290, 1, static_cast<int>(d));
        EXPECT_EQ(clock.t - before, d);
        EXPECT_NEAR(MeanOf(f), std::min(FlatLevel(300.0 + d), 65535.0), 0.5) << d << " ms";
    }
}

TEST_F(SimCameraTest, ExposureAcrossTheClockWrapKeepsItsLength) {
    clock.t = 0xFFFFFF00u;
    Make(FlatParams());
    Wipe();
    clock.Advance(1000);
    EXPECT_NEAR(MeanOf(ReadMain(1)), FlatLevel(1000), 0.5);
}

TEST_F(SimCameraTest, FieldTwoCollectsAFewPerCentLessLight) {
    sim::CameraModel::Params p = FlatParams();
    p.field2_response = 0.97;
    Make(p);
    Wipe();
    clock.Advance(10000);
    const double f1 = MeanOf(ReadMain(1)) - 300.0 - 200.0;  // minus bias and dark
    const double f2 = MeanOf(ReadMain(2)) - 300.0 - 200.0;
    EXPECT_NEAR(f2 / f1, 0.97, 1e-3);
}

TEST_F(SimCameraTest, StarIsSymmetricAndItsLightGrowsWithExposure) {
    sim::CameraModel::Params p = QuietParams();
    p.field2_response = 1.0;
    p.sky_e_per_px_s = 0.0;
    p.dark_e_per_px_s = 0.0;
    MakeOneStar(p, 376.5, 290.5, 100000.0);  // peak stays below full scale at 3 s
    auto star_light = [&](std::uint32_t ms) {
        Wipe();
        clock.Advance(ms);
        const auto img = ReadFull();
        double sum = 0.0;
        for (const auto v : img) sum += v - 300.0;
        return std::make_pair(sum, img);
    };
    const auto [light1, img] = star_light(1000);
    EXPECT_NEAR(light1, 100000.0, 100.0);
    auto at = [&](int x, int y) { return int(img[y * 752 + x]); };
    for (int d = 1; d <= 5; ++d) {
        EXPECT_NEAR(at(376 + d, 290), at(376 - d, 290), 1);
        EXPECT_NEAR(at(376, 290 + d), at(376, 290 - d), 1);
        EXPECT_NEAR(at(376 + d, 290), at(376, 290 + d), 1);
        EXPECT_LT(at(376 + d, 290), at(376 + d - 1, 290));
    }
    const auto [light3, img3] = star_light(3000);
    EXPECT_NEAR(light3 / light1, 3.0, 0.01);
}

TEST_F(SimCameraTest, SaturationClampsAtFullScaleAndZeroNeverWraps) {
    sim::CameraModel::Params p = QuietParams();
    MakeOneStar(p, 376.5, 290.5, 1e8);
    Wipe();
    clock.Advance(1000);
    const auto f1 = ReadMain(1);
    const auto f2 = ReadMain(2);
    EXPECT_EQ(*std::max_element(f1.begin(), f1.end()), 65535);
    EXPECT_GT(std::count(f1.begin(), f1.end(), 65535), 4);
    EXPECT_GT(std::count(f2.begin(), f2.end(), 65535), 4);
    Wipe();
    clock.Advance(1000);
    const auto binned = ReadMain(3, 0, 0, 752, 290, 2);
    EXPECT_EQ(binned[145 * 376 + 188], 65535);

    // Far below zero: noise around a zero bias must not wrap to large values.
    sim::CameraModel::Params dark = QuietParams();
    dark.star_count = 0;
    dark.bias_adu = 0.0;
    dark.sky_e_per_px_s = 0.0;
    dark.dark_e_per_px_s = 0.0;
    dark.read_noise_e = 10.0;
    dark.hot_pixel_count = 0;
    Make(dark);
    Wipe();
    clock.Advance(100);
    const auto low = ReadMain(1);
    EXPECT_LT(*std::max_element(low.begin(), low.end()), 100);
    EXPECT_GT(std::count(low.begin(), low.end(), 0), 10000);  // half the noise clipped at 0
}

TEST_F(SimCameraTest, HotPixelsStandOutAtFixedSeededPositions) {
    sim::CameraModel::Params p;  // noise on
    p.star_count = 0;
    p.hot_pixel_count = 6;
    Make(p);
    ASSERT_EQ(cam->hot_pixels().size(), 6u);
    const auto hot = cam->hot_pixels();
    Wipe();
    clock.Advance(10000);
    const auto img = ReadFull();
    std::vector<std::uint16_t> sorted = img;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (const sim::HotPixel& h : hot) {
        const double excess = img[h.y * 752 + h.x] - median;
        EXPECT_GT(excess, 0.8 * h.e_per_s * 10.0) << h.x << "," << h.y;
    }
    // The positions come from the seed.
    Make(p);
    for (std::size_t i = 0; i < hot.size(); ++i) {
        EXPECT_EQ(cam->hot_pixels()[i].x, hot[i].x);
        EXPECT_EQ(cam->hot_pixels()[i].y, hot[i].y);
    }
    p.seed += 1;
    Make(p);
    EXPECT_NE(cam->hot_pixels()[0].x * 1000 + cam->hot_pixels()[0].y, hot[0].x * 1000 + hot[0].y);
}

TEST_F(SimCameraTest, SameSeedAndCommandsGiveIdenticalBytes) {
    auto session = [&](std::uint64_t seed) {
        clock.t = 50000;
        sim::CameraModel::Params p;  // everything on: noise, drift, hot pixels
        p.seed = seed;
        Make(p);
        std::vector<std::uint8_t> all;
        auto add = [&](const std::vector<std::uint8_t>& v) { all.insert(all.end(), v.begin(), v.end()); };
        Wipe();
        clock.Advance(800);
        add(ReadBytes(1));
        Relays(sim::kRelayWest);
        clock.Advance(500);
        Relays(0);
        add(ReadBytes(2));
        Wipe();
        add(ReadBytes(3, 0, 0, 752, 290, 2, 600));
        EXPECT_TRUE(Send(CommandBlock(0x40, 1, 0, 1, 0)));
        clock.Advance(1000);
        add(ReadGuider());
        return all;
    };
    const auto a = session(42);
    const auto b = session(42);
    const auto c = session(43);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    ASSERT_EQ(a.size(), c.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != c[i];
    EXPECT_GT(differing, a.size() / 4);
    // Two reads of the same exposure length do not repeat the same noise.
    Make(sim::CameraModel::Params{});
    Wipe();
    clock.Advance(500);
    const auto r1 = ReadBytes(1);
    clock.Advance(500);
    EXPECT_NE(r1, ReadBytes(1));
}

TEST_F(SimCameraTest, StarsMoveAtTheGuideRateWhileARelayIsClosed) {
    const struct {
        std::uint8_t bits;
        double dx, dy;
    } cases[] = {
        {sim::kRelayWest, -6.0, 0.0},
        {sim::kRelayEast, 6.0, 0.0},
        {sim::kRelaySouth, 0.0, -6.0},
        {sim::kRelayNorth, 0.0, 6.0},
        {0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "relays " << int(c.bits));
        sim::CameraModel::Params p = QuietParams();
        p.guide_rate_px_per_s = 4.0;
        p.dec_backlash_px = 0.0;
        p.field2_response = 1.0;
        MakeOneStar(p, 376.3, 290.6, 300000.0);
        Wipe();
        clock.Advance(200);
        const Centroid before = CentroidOf(ReadFull(), 752, 300.0 + 4.4 + 1.0);
        Relays(c.bits);
        clock.Advance(1500);
        Relays(0);
        clock.Advance(2000);  // nothing moves without a relay (no drift here)
        Wipe();
        clock.Advance(200);
        const Centroid after = CentroidOf(ReadFull(), 752, 300.0 + 4.4 + 1.0);
        EXPECT_NEAR(after.x - before.x, c.dx, 0.05);
        EXPECT_NEAR(after.y - before.y, c.dy, 0.05);
        EXPECT_EQ(cam->relay_events().size(), 2u);
    }
}

// Second moments of the light above `background` along a unit direction
// (ux, uy) and across it, with the centroid.
struct Spread {
    Centroid c;
    double along = 0.0, across = 0.0;
};
template <typename T>
Spread SpreadOf(const std::vector<T>& img, int width, double background, double ux, double uy) {
    Spread s;
    s.c = CentroidOf(img, width, background);
    const int height = static_cast<int>(img.size()) / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = static_cast<double>(img[static_cast<std::size_t>(y) * width + x]) - background;
            if (v <= 0.0) continue;
            const double dx = x + 0.5 - s.c.x, dy = y + 0.5 - s.c.y;
            const double a = dx * ux + dy * uy, b = -dx * uy + dy * ux;
            s.along += v * a * a;
            s.across += v * b * b;
        }
    }
    s.along /= s.c.sum;
    s.across /= s.c.sum;
    return s;
}

// A ten-minute exposure on a mount that drifts leaves a trail the length of
// the drift, centred where the sky was on average; a still mount a round star.
TEST_F(SimCameraTest, AnUnguidedLongExposureTrailsTheStarAlongTheDrift) {
    const struct {
        const char* name;
        double vx, vy;   // pixels per second
    } cases[] = {
        {"still", 0.0, 0.0},
        {"drift along x", 0.04, 0.0},
        {"drift along -y", 0.0, -0.03},
        {"diagonal drift", 0.025, 0.025},
    };
    const double seconds = 600.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::CameraModel::Params p = QuietParams();
        p.field2_response = 1.0;
        p.sky_e_per_px_s = 0.0;
        p.dark_e_per_px_s = 0.0;
        p.drift_x_px_per_s = c.vx;
        p.drift_y_px_per_s = c.vy;
        MakeOneStar(p, 376.5, 290.5, 500.0);
        Wipe();
        clock.Advance(static_cast<std::uint32_t>(seconds * 1000.0));
        const double length = std::hypot(c.vx, c.vy) * seconds;
        const double ux = length > 0.0 ? c.vx * seconds / length : 1.0;
        const double uy = length > 0.0 ? c.vy * seconds / length : 0.0;
        const Spread s = SpreadOf(ReadFull(), 752, 300.0, ux, uy);
        EXPECT_NEAR(s.c.sum, 500.0 * seconds, 0.01 * 500.0 * seconds) << "all the light arrives";
        EXPECT_NEAR(s.c.x, 376.5 + c.vx * seconds / 2.0, 0.05);
        EXPECT_NEAR(s.c.y, 290.5 + c.vy * seconds / 2.0, 0.05);
        // The profile's own spread, and along the path that of a uniform trail on top.
        const double sigma = p.seeing_fwhm_px / 2.3548;
        const double round = sigma * sigma + 1.0 / 12.0;   // the pixel's own width
        EXPECT_NEAR(s.across, round, 0.1 * round);
        EXPECT_NEAR(s.along, round + length * length / 12.0, 0.1 * round + 0.01 * length * length / 12.0);
        if (length == 0.0) {
            EXPECT_NEAR(s.along / s.across, 1.0, 0.05) << "round";
        } else {
            EXPECT_GT(s.along, 10.0 * s.across) << "elongated along the drift";
        }
    }
}

// The trail follows the path however the sky moves: a guide pulse in the
// middle of an exposure draws the star out along the pulse only.
TEST_F(SimCameraTest, AGuidePulseDuringTheExposureDrawsTheStarOutAlongIt) {
    sim::CameraModel::Params p = QuietParams();
    p.field2_response = 1.0;
    p.sky_e_per_px_s = 0.0;
    p.dark_e_per_px_s = 0.0;
    p.guide_rate_px_per_s = 4.0;
    MakeOneStar(p, 376.5, 290.5, 5000.0);
    Wipe();
    clock.Advance(2000);
    Relays(sim::kRelayEast);   // 8 px towards +x over 2 s
    clock.Advance(2000);
    Relays(0);
    clock.Advance(2000);
    const Spread s = SpreadOf(ReadFull(), 752, 300.0, 1.0, 0.0);
    // A third of the time at 0, a third spread evenly along the 8 px, a third at 8.
    const double len = 8.0;
    const double mean = len / 2.0;
    const double second = (0.0 + len * len / 3.0 + len * len) / 3.0;
    const double sigma = p.seeing_fwhm_px / 2.3548;
    const double round = sigma * sigma + 1.0 / 12.0;
    EXPECT_NEAR(s.c.x, 376.5 + mean, 0.05);
    EXPECT_NEAR(s.c.y, 290.5, 0.05);
    EXPECT_NEAR(s.along, round + second - mean * mean, 0.1 * round + 0.2);
    EXPECT_NEAR(s.across, round, 0.1 * round);
}

TEST_F(SimCameraTest, WithoutRelaysStarsOnlyDrift) {
    sim::CameraModel::Params p = QuietParams();
    p.drift_x_px_per_s = 0.4;
    p.drift_y_px_per_s = -0.2;
    p.field2_response = 1.0;
    MakeOneStar(p, 300.5, 200.5, 300000.0);
    Wipe();
    clock.Advance(200);
    const Centroid before = CentroidOf(ReadFull(), 752, 306.0);
    clock.Advance(4800);
    Wipe();
    clock.Advance(200);
    const Centroid after = CentroidOf(ReadFull(), 752, 306.0);
    // 5 s between the middles of the two exposures.
    EXPECT_NEAR(after.x - before.x, 2.0, 0.05);
    EXPECT_NEAR(after.y - before.y, -1.0, 0.05);
    EXPECT_NEAR(cam->sky_offset().x, 0.4 * 5.2, 1e-6);
}

TEST_F(SimCameraTest, DecBacklashDelaysTheFirstMoveAfterAReversal) {
    sim::CameraModel::Params p = QuietParams();
    p.guide_rate_px_per_s = 3.0;
    p.dec_backlash_px = 2.0;
    p.field2_response = 1.0;
    MakeOneStar(p, 376.5, 250.5, 300000.0);
    auto star_y = [&] {
        Wipe();
        clock.Advance(100);
        return CentroidOf(ReadFull(), 752, 306.0).y;
    };
    auto pulse = [&](std::uint8_t bits) {
        Relays(bits);
        clock.Advance(1000);
        Relays(0);
    };
    const double y0 = star_y();
    pulse(sim::kRelaySouth);
    // South moves the sky towards -y.
    EXPECT_NEAR(star_y() - y0, -3.0, 0.05);  // gears engaged for south at the start
    pulse(sim::kRelayNorth);
    EXPECT_NEAR(star_y() - y0, -2.0, 0.05);  // 2 of the 3 pixels lost in the gap
    pulse(sim::kRelayNorth);
    EXPECT_NEAR(star_y() - y0, 1.0, 0.05);
}

TEST_F(SimCameraTest, FocuserAwayFromBestWidensTheStar) {
    sim::CameraModel::Params p = QuietParams();
    p.field2_response = 1.0;
    p.sky_e_per_px_s = 0.0;
    p.dark_e_per_px_s = 0.0;
    p.defocus_px_per_step = 0.05;
    MakeOneStar(p, 376.5, 290.5, 400000.0);
    double last_peak = 1e9;
    for (const int steps : {0, 40, 100, 200}) {
        cam->SetFocuserPosition(p.focuser_best_position - steps);
        EXPECT_DOUBLE_EQ(cam->current_defocus_px(), 0.05 * steps);
        Wipe();
        clock.Advance(1000);
        const auto img = ReadFull();
        double sum = 0.0;
        for (const auto v : img) sum += v - 300.0;
        const double peak = *std::max_element(img.begin(), img.end()) - 300.0;
        EXPECT_NEAR(sum, 400000.0, 4000.0) << steps;
        EXPECT_LT(peak, last_peak) << steps;
        last_peak = peak;
    }
}

// A focuser held running (a press-and-hold in the telescope dialog) changes
// the focus of every frame read while it runs, not only once it stops.
TEST_F(SimCameraTest, ARunningFocuserChangesTheFocusWhileItRuns) {
    sim::CameraModel::Params p = QuietParams();
    p.field2_response = 1.0;
    p.sky_e_per_px_s = 0.0;
    p.dark_e_per_px_s = 0.0;
    p.defocus_px_per_step = 0.05;
    MakeOneStar(p, 376.5, 290.5, 400000.0);
    cam->SetFocuserPosition(p.focuser_best_position);
    cam->StartFocuser(+1, 20.0);
    double last_peak = 1e9;
    for (int i = 0; i < 3; ++i) {
        Wipe();
        clock.Advance(1000);
        const auto img = ReadFull();
        const double peak = *std::max_element(img.begin(), img.end()) - 300.0;
        EXPECT_LT(peak, 0.8 * last_peak) << i;
        last_peak = peak;
        clock.Advance(4000);
    }
    // 15 s at 20 steps a second, counted from the start of the run.
    cam->StopFocuser();
    EXPECT_EQ(cam->focuser_position(), p.focuser_best_position + 300);
}

// Play in the focuser's gears: after the motor turns round the drawtube
// stays put until the play is taken up.
TEST_F(SimCameraTest, FocuserPlayDelaysTheDrawtubeAfterATurn) {
    struct Move {
        int direction, ms;
    };
    struct Case {
        int play;
        std::vector<Move> moves;
        int end;   // the drawtube's position, from the start
    };
    const Case cases[] = {
        {0, {{+1, 1000}, {-1, 1000}}, 0},
        {10, {{+1, 1000}}, 10},                      // up 20 steps, trailing by the play
        {10, {{+1, 1000}, {-1, 1000}}, 0},           // down 20: the first 10 take up the play
        {10, {{+1, 1000}, {-1, 250}}, 10},           // down 5: the play is not yet taken up
        {10, {{-1, 1000}, {+1, 1000}}, -10},         // down 20, then up 20 of which 10 are play
        {10, {{+1, 1000}, {+1, 1000}}, 30},          // no turn: no play to take up again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "play " << c.play << ", " << c.moves.size() << " moves");
        sim::CameraModel::Params p = QuietParams();
        p.focuser_backlash_steps = c.play;
        Make(p);
        const int start = cam->focuser_position();
        for (const Move& m : c.moves) {
            cam->StartFocuser(m.direction, 20.0);
            clock.Advance(static_cast<std::uint32_t>(m.ms));
            cam->StopFocuser();
        }
        EXPECT_EQ(cam->focuser_position() - start, c.end);
    }
}

TEST_F(SimCameraTest, GuiderSeesTheSameSkyThroughItsOwnMapping) {
    sim::CameraModel::Params p = QuietParams();
    p.guider_rotation_deg = 90.0;
    p.guider_scale = 0.5;
    p.guider_offset_x = 4.0;
    p.guider_offset_y = 0.0;
    p.guide_rate_px_per_s = 4.0;
    MakeOneStar(p, 376.0 + 40.0, 290.0, 300000.0);
    EXPECT_TRUE(Send(CommandBlock(0x40, 1, 0, 1, 0)));
    clock.Advance(1000);
    const auto g = ReadGuider();
    const Centroid c = CentroidOf(g, 500, p.guider_bias_counts + 1.0);
    EXPECT_NEAR(c.x, 254.0, 0.2);
    EXPECT_NEAR(c.y, 165.0, 0.2);
    EXPECT_EQ(*std::max_element(g.begin(), g.end()), 255);  // 8-bit clamp
    // The mount moving west carries the sky 6 pixels towards -x: the guider star 3 pixels up.
    Relays(sim::kRelayWest);
    clock.Advance(1500);
    Relays(0);
    EXPECT_TRUE(Send(CommandBlock(0x40, 1, 0, 1, 0)));
    clock.Advance(1000);
    const Centroid moved = CentroidOf(ReadGuider(), 500, p.guider_bias_counts + 1.0);
    EXPECT_NEAR(moved.x - c.x, 0.0, 0.2);
    EXPECT_NEAR(moved.y - c.y, -3.0, 0.2);
}

TEST_F(SimCameraTest, GuiderClearAndMainWiperResetOnlyTheirOwnSensor) {
    sim::CameraModel::Params p = FlatParams();
    p.guider_dark_e_per_px_s = 0.0;
    p.guider_scale = 1.0;
    p.guider_gain_counts_per_e = 0.05;
    p.guider_bias_counts = 10.0;
    Make(p);
    Wipe();
    EXPECT_TRUE(Send(CommandBlock(0x40, 1, 0, 1, 0)));
    clock.Advance(1000);
    EXPECT_TRUE(Send(CommandBlock(0x40, 1, 0, 1, 0)));  // guider only
    clock.Advance(1000);
    Wipe();  // main only
    clock.Advance(1000);
    // Guider: 2000 ms of 1000 e/s at 0.05 counts per electron.
    EXPECT_NEAR(MeanOf(ReadGuider()), 10.0 + 100.0, 0.5);
    EXPECT_NEAR(MeanOf(ReadMain(1)), FlatLevel(1000), 0.5);
    EXPECT_EQ(cam->guider_clear_count(), 2u);
}
