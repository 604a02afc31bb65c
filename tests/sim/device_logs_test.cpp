// What the simulated device records of the traffic it receives stays within
// its windows, however long a run goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/camera_model.h"
#include "sim/mount_model.h"
#include "sim_test_support.h"

namespace {

class DeviceLogs : public ::testing::Test {
protected:
    DeviceLogs() : cam(sim::CameraModel::Params{}, clock.NowFn(), clock.SleepFn()) {}
    FakeClock clock;
    sim::CameraModel cam;
};

TEST_F(DeviceLogs, RelayChangesKeepTheMostRecentWindow) {
    const std::size_t n = 3 * sim::kLogWindow + 7;
    for (std::size_t i = 0; i < n; ++i) {
        clock.Advance(10);
        cam.SetRelays(static_cast<std::uint8_t>(i & 0x0F));
    }
    const auto& ev = cam.relay_events();
    ASSERT_EQ(ev.size(), sim::kLogWindow);
    EXPECT_EQ(ev.back().bits, static_cast<std::uint8_t>((n - 1) & 0x0F));
    EXPECT_EQ(ev.back().time_ms, clock.t);
    EXPECT_EQ(ev.front().time_ms, clock.t - 10 * (sim::kLogWindow - 1)) << "the oldest kept is the window's first";
}

TEST_F(DeviceLogs, SerialWritesKeepTheMostRecentWindowPerPort) {
    for (std::size_t i = 0; i < 2 * sim::kLogWindow + 1; ++i) {
        const std::string cmd = ":Mn" + std::to_string(i) + "#";
        cam.SerialWriteBytes(1, reinterpret_cast<const std::uint8_t*>(cmd.data()), cmd.size());
    }
    const std::uint8_t one = 'x';
    cam.SerialWriteBytes(3, &one, 1);
    const auto& w = cam.serial_writes(1);
    ASSERT_EQ(w.size(), sim::kLogWindow);
    EXPECT_EQ(std::string(w.back().data.begin(), w.back().data.end()), ":Mn" + std::to_string(2 * sim::kLogWindow) + "#");
    EXPECT_EQ(std::string(w.front().data.begin(), w.front().data.end()), ":Mn" + std::to_string(sim::kLogWindow + 1) + "#");
    EXPECT_EQ(cam.serial_writes(3).size(), 1u);
}

TEST_F(DeviceLogs, SerialInputHoldsAFullBufferAndLosesTheRest) {
    const std::string answer(1000, '#');
    for (int i = 0; i < 10; ++i) cam.QueueSerialInput(1, answer);
    EXPECT_EQ(cam.SerialInputPending(1), sim::kSerialInputBytes);
    cam.SerialRead(1, 64);
    EXPECT_EQ(cam.SerialInputPending(1), sim::kSerialInputBytes - 64);
    cam.QueueSerialInput(1, std::string(100, '*'));
    EXPECT_EQ(cam.SerialInputPending(1), sim::kSerialInputBytes) << "room for 64 more bytes, no more";
}

// Guide pulses with no exposure to read: the mount's remembered path still
// reaches back no more than an hour.
TEST_F(DeviceLogs, MountPathIsRememberedForAnHourOnly) {
    const int pulses_per_hour = 3600 * 5;   // one relay change every 200 ms
    for (int i = 0; i < 3 * pulses_per_hour; ++i) {
        clock.Advance(200);
        cam.SetRelays(i % 2 ? sim::kRelayNorth : 0);
    }
    // Each change adds a corner point, two where the declination gears engage.
    EXPECT_LE(cam.mount().knot_count(), 2u * pulses_per_hour + 2);
    EXPECT_GE(cam.mount().knot_count(), static_cast<std::size_t>(pulses_per_hour) - 2);
    // The mount still moves as guided: the north relay is closed, the gears engaged.
    const sim::SkyOffset before = cam.sky_offset();
    clock.Advance(200);
    const sim::SkyOffset after = cam.sky_offset();
    const auto& p = cam.params();
    EXPECT_NEAR(after.y - before.y, (p.drift_y_px_per_s + p.guide_rate_px_per_s) * 0.2, 1e-6);
}

// Asking where the sky is, as every read does, adds no corner to the path
// while the motion stays the same; only changes of motion do.
TEST(MountPath, KeepsOneCornerPerChangeOfMotion) {
    sim::MountParams p;
    p.drift_x_px_per_s = 0.02;
    p.drift_y_px_per_s = -0.01;
    p.guide_rate_px_per_s = 3.0;
    p.dec_backlash_px = 2.0;
    sim::MountModel m(p, 0);
    for (int i = 1; i <= 10000; ++i) m.OffsetAt(i * 1000);
    EXPECT_LE(m.knot_count(), 2u);
    EXPECT_NEAR(m.OffsetAt(10000000).x, 200.0, 1e-6);
    EXPECT_NEAR(m.AverageOffset(1000000, 3000000).y, -20.0, 1e-6);

    // North for 2 s from 10000 s: the gears first cross the 2-pixel gap (2/3 s).
    m.SetRelays(sim::kRelayNorth, 10000000);
    for (int i = 1; i <= 20; ++i) m.OffsetAt(10000000 + i * 100);
    m.SetRelays(0, 10002000);
    for (int i = 1; i <= 100; ++i) m.OffsetAt(10002000 + i * 1000);
    EXPECT_LE(m.knot_count(), 6u) << "start, guiding, gears engaged, guiding stopped, now";
    const double guided = 3.0 * (2.0 - 2.0 / 3.0);   // north moves the sky towards +y
    EXPECT_NEAR(m.OffsetAt(10102000).y, -0.01 * 10102.0 + guided, 1e-6);
    EXPECT_NEAR(m.OffsetAt(10102000).x, 0.02 * 10102.0, 1e-6);
}

}  // namespace

