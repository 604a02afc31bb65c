// Frames from the simulated camera, read through the program's readout
// routines: a picked star is centroided where the simulator put it, and a
// tracked multiple exposure of a drifting field lines its frames up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "calib/accumulate.h"
#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "camera/exposure_call.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "support/sim_frames.h"

namespace {

sim::CameraModel::Params sky(double drift_x, double drift_y) {
    sim::CameraModel::Params p;
    p.drift_x_px_per_s = drift_x;
    p.drift_y_px_per_s = drift_y;
    p.hot_pixel_count = 0;
    return p;
}

class SimCentroid : public ::testing::Test {
protected:
    void Open(const sim::CameraModel::Params& params, double star_x, double star_y) {
        bus = std::make_unique<platform::usb::SimBus>(params);
        platform::install(&backend);
        platform::install_camera_bus(bus.get());
        bus->device().star_field().Clear();
        bus->device().star_field().AddStar(star_x, star_y, 400000.0);
        CollectingUSBHidInfo();
        ASSERT_TRUE(camera().found());
        charimageptr = reinterpret_cast<char*>(image_int);
        imageptr = image_int;
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    // Clears the sensor, lets light fall for `ms`, and reads the frame of the current geometry.
    void Expose(int ms) {
        HV_clearvert();
        HV_wiper();
        exposure = ms;
        platform::sleep_until(platform::now_ms() + static_cast<std::uint32_t>(ms));
        if (binned) {
            ExposureRequest r;
            r.mode = ReadoutMode::Binned;
            r.ms = ms;
            r.plane = reinterpret_cast<unsigned short*>(charimageptr);
            read_frame(r);
        } else {
            sim_frames::read_both_fields();
        }
    }
    static double Centre(int whole, int tenths) { return whole + tenths / 10.0; }

    platform::headless::HeadlessBackend backend;
    std::unique_ptr<platform::usb::SimBus> bus;
};

// Pixel c covers [c, c + 1) of the sensor, so a full-frame centroid lies at the
// star's position less half a pixel; a binned pixel X covers sensor columns
// 2X and 2X + 1, so there it lies at half the position less half a pixel.
class SimPick : public SimCentroid, public ::testing::WithParamInterface<int> {};

TEST_P(SimPick, PickedStarIsCentroidedWhereTheSimulatorPutIt) {
    const double star_x = 310.3, star_y = 220.7;
    Open(sky(0, 0), star_x, star_y);
    binned = GetParam();
    RZ_binned();
    Expose(300);
    selfguiding = 1;   // the centroid in tenths
    const double want_x = binned ? star_x / 2 - 0.5 : star_x - 0.5;
    const double want_y = binned ? star_y / 2 - 0.5 : star_y - 0.5;
    int x = static_cast<int>(want_x) + 2, y = static_cast<int>(want_y) - 2;   // a click near it
    StarPos found;
    for (int pass = 0; pass < 3; ++pass) {
        const Centroid c = find_centre(x, y, image_int, star_mask);
        ASSERT_EQ(c.status, CentroidStatus::Found);
        found = position_of(c);
        x = found.x;
        y = found.y;
    }
    EXPECT_NEAR(Centre(found.x, found.xdec), want_x, 0.3);
    EXPECT_NEAR(Centre(found.y, found.ydec), want_y, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Geometry, SimPick, ::testing::Values(1, 0),
                         [](const auto& p) { return p.param ? "Binned" : "Full"; });

TEST_F(SimCentroid, TrackedAccumulationOfADriftingFieldLinesTheFramesUp) {
    // 1.2 and −0.8 sensor pixels a second: 3 and −2 binned pixels per 5-second cycle.
    Open(sky(1.2, -0.8), 301.0, 201.0);
    binned = 1;
    RZ_binned();
    total_images = 3;
    xcent = 301;   // the picked star, in unbinned coordinates
    ycent = 201;

    std::vector<std::vector<unsigned short>> frames;
    std::vector<int> star_x, star_y;
    // One exposure every 5 seconds, however long the reads take.
    const std::uint32_t start = platform::now_ms();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        platform::sleep_until(start + 5000u * static_cast<std::uint32_t>(k));
        Expose(300);
        frames.emplace_back(image_int, image_int + intlength);
        ASSERT_EQ(track_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg),
                  kAccumAdded);
        star_x.push_back(orig_x);
        star_y.push_back(orig_y);
    }
    // The star moved with the drift, and the sum is kept where it is now.
    EXPECT_EQ(star_x[1] - star_x[0], 3);
    EXPECT_EQ(star_y[1] - star_y[0], -2);
    EXPECT_EQ(star_x[2] - star_x[0], 6);
    EXPECT_EQ(star_y[2] - star_y[0], -4);

    // Each frame's star peak, and the sum at the last position: the three peaks stacked.
    auto at = [&](const unsigned short* p, int x, int y) { return static_cast<long>(p[y * width1 + x]); };
    long stacked = 0;
    for (int k = 0; k < 3; ++k) stacked += at(frames[k].data(), star_x[k], star_y[k]);
    EXPECT_EQ(at(image_int, star_x[2], star_y[2]), std::min(stacked, 65535L));
    // Without the alignment the frames would not stack: a plain sum is much fainter there.
    long plain = 0;
    for (int k = 0; k < 3; ++k) plain += at(frames[k].data(), star_x[2], star_y[2]);
    EXPECT_LT(plain, stacked * 2 / 3);
    // The sum's own centroid is the last frame's star.
    const Centroid c = find_centre(star_x[2], star_y[2], image_int, star_mask);
    ASSERT_EQ(c.status, CentroidStatus::Found);
    EXPECT_EQ(c.x, star_x[2]);
    EXPECT_EQ(c.y, star_y[2]);
    // The trial plane holds the same sum for the next frame.
    EXPECT_TRUE(std::equal(image_int, image_int + intlength, trial_int));
}

}  // namespace
