// The exposure call against the simulated camera: a request of explicit
// values in, the frame out, with no window and none of the run's variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "support/sim_frames.h"

namespace {

using sim_frames::still_sky;

// Installs the headless backend and a simulated bus whose sky holds one bright star at (300, 200),
// then collects the camera.
class ExposureCall : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        bus.device().star_field().Clear();
        bus.device().star_field().AddStar(star_x, star_y, 400000.0);
        CollectingUSBHidInfo();
        ASSERT_TRUE(camera().found());
        // The call must not need these: a read through them would land elsewhere.
        charimageptr = nullptr;
        imageptr = nullptr;
    }
    // Releases the camera channel before uninstalling the bus and the backend, so the channel does
    // not outlive them.
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    // Scans row-major for the highest sample; the strict > keeps the first of equal maxima, and
    // bx, by stay untouched if every sample is 0.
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
    std::vector<unsigned short> plane = std::vector<unsigned short>(kPlaneSamples, 0);
};

// Binned frames are half size, so the star at (300, 200) appears at (150, 100); the field frame
// keeps it at (300, 200).
TEST_F(ExposureCall, EachModeReturnsItsFrameWithTheStarInPlace) {
    struct Case {
        ReadoutMode mode;
        int ms, field, line, x, y;
        int width, height;
        double want_x, want_y;
    };
    const Case cases[] = {
        {ReadoutMode::Binned, 500, 3, 0, 0, 0, 376, 290, 150, 100},
        {ReadoutMode::Field, 1500, 1, 0, 0, 0, 752, 580, 300, 200},
        {ReadoutMode::Focus, 700, 3, 0, 240, 60, 128, 128, 60, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Zeroing between cases stops a previous frame's star from winning the Brightest scan of a
        // smaller frame.
        std::fill(plane.begin(), plane.end(), 0);
        ExposureRequest r;
        r.mode = c.mode;
        r.ms = c.ms;
        r.field = c.field;
        r.line = c.line;
        r.x = c.x;
        r.y = c.y;
        r.plane = plane.data();
        const std::uint32_t before = platform::now_ms();
        const ExposureFrame f = take_exposure(r);
        EXPECT_EQ(f.plane, plane.data());
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_FALSE(f.stopped);
        // The exposure starts after the clears and the frame ends after its wait.
        EXPECT_GE(f.start, before);
        EXPECT_GE(f.end - f.start, static_cast<std::uint32_t>(c.ms));
        int x = -1, y = -1;
        Brightest(plane.data(), c.width, c.height, x, y);
        EXPECT_NEAR(x, c.want_x, 1);
        EXPECT_NEAR(y, c.want_y, 1);
    }
}

// The check returns true once 2 s have passed since the wait started. Each pass sleeps 100 ms, so
// at least 20 passes run and the 60 s exposure ends well under 3 s.
TEST_F(ExposureCall, TheCheckEndsTheWaitAndNothingIsRead) {
    std::fill(plane.begin(), plane.end(), 7);
    ExposureRequest r;
    r.mode = ReadoutMode::Binned;
    r.ms = 60000;
    r.plane = plane.data();
    int passes = 0;
    r.check = [&passes](ExposureWait& w) {
        ++passes;
        platform::sleep_until(platform::now_ms() + 100);
        return platform::now_ms() - w.start() >= 2000;
    };
    const ExposureFrame f = take_exposure(r);
    EXPECT_TRUE(f.stopped);
    EXPECT_GE(passes, 20);
    EXPECT_LT(f.end - f.start, 3000u);
    // The plane was filled with 7 beforehand, so an unchanged sample shows no readout was written.
    EXPECT_EQ(plane[1000], 7) << "a stopped exposure is not read";
}

// On its first pass the check restarts the wait with a deadline 1 s from now, so the 5 s exposure
// ends between 1000 and 1100 ms.
TEST_F(ExposureCall, ACheckMayMoveTheDeadline) {
    ExposureRequest r;
    r.ms = 5000;
    r.clear = SensorClear::None;
    bool moved = false;
    r.check = [&moved](ExposureWait& w) {
        if (!moved) {
            moved = true;
            w.restart(platform::now_ms(), platform::now_ms() + 1000);
        }
        platform::sleep_until(platform::now_ms() + 10);
        return false;
    };
    const ExposureFrame f = expose(r);
    EXPECT_FALSE(f.stopped);
    EXPECT_GE(f.end - f.start, 1000u);
    EXPECT_LT(f.end - f.start, 1100u);
}

// When started reports failure, the call returns without waiting out the 30 s.
TEST_F(ExposureCall, AStartThatFailsSkipsTheWait) {
    ExposureRequest r;
    r.ms = 30000;
    r.started = [] { return false; };
    const ExposureFrame f = expose(r);
    EXPECT_LT(f.end - f.start, 100u);
}

TEST_F(ExposureCall, FocusGainIsAppliedToTheFrameOnly) {
    ExposureRequest r;
    r.mode = ReadoutMode::Focus;
    r.ms = 300;
    r.x = 240;
    r.y = 60;
    r.plane = plane.data();
    // Every sample of a frame with gain 4 is a multiple of 4 (or clipped);
    // a plain frame of a noisy sky is not.
    auto multiples_of_four = [this] {
        long n = 0;
        for (long i = 0; i < kFocusSamples; ++i) n += plane[i] % 4 == 0 || plane[i] == 65535;
        return n;
    };
    take_exposure(r);
    EXPECT_LT(multiples_of_four(), kFocusSamples / 2);
    // A marker just past the focus frame must survive the gain pass, so gain touches only
    // kFocusSamples samples.
    plane[kFocusSamples] = 0x4242;
    r.gain = 4;
    take_exposure(r);
    EXPECT_EQ(multiples_of_four(), kFocusSamples);
    EXPECT_EQ(plane[kFocusSamples], 0x4242) << "nothing after the frame";
}

// A sleeping wait handles no messages and leaves the stopping pump's view of
// the wait in progress alone, so a frame read inside another wait keeps it.
TEST_F(ExposureCall, SleepingWaitLeavesThePumpsDeadline) {
    // Arbitrary values that the sleeping wait of a focus read must leave unchanged.
    ticks = 11;
    endticks = 22;
    ExposureRequest r;
    r.mode = ReadoutMode::Focus;
    r.ms = 2000;
    r.plane = plane.data();
    take_exposure(r);
    EXPECT_EQ(ticks, 11u);
    EXPECT_EQ(endticks, 22u);
}

}  // namespace
