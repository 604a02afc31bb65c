// Frames read through the program's readout routines from the simulated camera
// show the stars where the simulator put them.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/readout_modes.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "support/sim_frames.h"

namespace {

using sim_frames::still_sky;

class SimReadout : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        // One bright star on an otherwise empty sky, on an even sensor row.
        bus.device().star_field().Clear();
        bus.device().star_field().AddStar(star_x, star_y, 400000.0);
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
    void Expose() {
        HV_clearvert();
        HV_wiper();
    }
    // Column and row of the brightest sample of a width × height frame.
    static void Brightest(const unsigned short* p, int width, int height, int& bx, int& by) {
        unsigned short best = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (p[y * width + x] > best) {
                    best = p[y * width + x];
                    bx = x;
                    by = y;
                }
            }
        }
    }
    platform::headless::HeadlessBackend backend;
    platform::usb::SimBus bus{still_sky()};
    const double star_x = 300.0, star_y = 200.0;
};

TEST_F(SimReadout, BinnedFrameHasTheStarAtHalfItsPosition) {
    Expose();
    ModeReadout r;
    r.mode = ReadoutMode::Binned;
    r.ms = 500;
    r.plane = image_int;
    ASSERT_TRUE(read_mode(camera(), r).complete);
    int x = -1, y = -1;
    Brightest(image_int, 376, 290, x, y);
    EXPECT_NEAR(x, star_x / 2, 1);
    EXPECT_NEAR(y, star_y / 2, 1);
}

TEST_F(SimReadout, ProgressiveFrameHasTheStarWhereItIs) {
    Expose();
    ModeReadout r;
    r.mode = ReadoutMode::Progressive;
    r.ms = 1000;
    r.plane = image_int;
    const ModeFrame f = read_mode(camera(), r);
    ASSERT_TRUE(f.complete) << f.failure;
    EXPECT_EQ(f.width, 752);
    EXPECT_EQ(f.height, 580);
    int x = -1, y = -1;
    Brightest(image_int, 752, 580, x, y);
    EXPECT_NEAR(x, star_x, 1);
    EXPECT_NEAR(y, star_y, 1);
    // Both fields saw the star: the rows above and below it are bright too.
    const int row = static_cast<int>(star_y);
    EXPECT_GT(image_int[(row + 1) * 752 + 300], 2000);
    EXPECT_GT(image_int[(row - 1) * 752 + 300], 2000);
}

TEST_F(SimReadout, FocusFrameIsCutAroundTheStarAndReportsItsPeak) {
    focus_x = 240;
    focus_y = 60;   // rows of the 290-row field grid
    exp_range = 't';
    exp_value = 5;
    ccd_frame = 3;
    const int peak = HV_camera_read();
    int x = -1, y = -1;
    Brightest(image_int, 128, 128, x, y);
    EXPECT_NEAR(x, star_x - 240, 1);
    EXPECT_NEAR(y, star_y / 2 - 60, 1);
    EXPECT_GT(peak, 0);
}

}  // namespace
